// The image editor host: which shared objects it takes as add-ons, kept
// settings, the "Bitmap" layer made from an archived bitmap, and the
// program korvane-host run end to end on a filter, a colour management and
// a converter (outputs read back by ImageMagick).
#include <gtest/gtest.h>
#include <peer.h>
#include <pnm.h>
#include <tempdir.h>

#include <deadline.h>
#include <hostile.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <Bitmap.h>
#include <ColorControl.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <PathMap.h>
#include <TestKit.h>
#include <TranslatorRoster.h>
#include <TypeConstants.h>
#include <Window.h>

#include <KorvaneHostKit.h>
#include <TranslatorSavePanel.h>

namespace {

using testsupport::shellQuote;

// Gives the path of an add-on built for the tests. Names passed without this, such as Duotrane,
// Lumivar or Quorlap, are left for the host to find by itself.
std::string TestAddOn(const char* name) { return std::string(TEST_ADDONS) + "/" + name; }

// Fills a bitmap whose pixels tell their own position, so a test can see which source pixel ended
// up where. In memory order the bytes of (3, 2) are 30, 40, 5, 255. At 12 by 7 the highest
// products are 110 and 120, so nothing wraps; x * 10 would wrap from x = 26 on.
std::unique_ptr<BBitmap> Gradient(int w, int h) {
  auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, w - 1, h - 1), B_RGBA32);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Rows are stepped by BytesPerRow, not by width * 4, because a bitmap may pad its rows.
      uint8* p = static_cast<uint8*>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow() + x * 4;
      p[0] = uint8(x * 10), p[1] = uint8(y * 20), p[2] = uint8(x + y), p[3] = 255;
    }
  return bitmap;
}

// The four bytes of the pixel at (x, y) of a 32-bit bitmap.
std::vector<uint8> PixelAt(const BBitmap* bitmap, int32 x, int32 y) {
  // There is no bounds check: x and y must lie inside the bitmap, and its pixels must be four
  // bytes wide. The bytes come back in memory order, which for B_RGBA32 is blue, green, red,
  // alpha.
  const uint8* p =
      static_cast<const uint8*>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow() + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// A bitmap layer the host makes from an archive of the image; none when the
// image does not archive or the host refuses it.
KorvaneLayer* BitmapLayerOf(korvane_host::HostCommon& common, const BBitmap* image) {
  BMessage archive, settings;
  if (image->Archive(&archive) != B_OK) return nullptr;
  // The layer type finds its picture as a nested message under "Image"; the archive's own fields
  // are not put at the top level.
  settings.AddMessage("Image", &archive);
  return common.CreateLayerOfType("Bitmap", &settings);
}

}  // namespace

TEST(KorvaneHost, TakesOnlyAddOnsOfAKindAndVersionItSpeaks) {
  // Holds the plain text file. "missing" is never created in it, so the last two cases cover a
  // file that is no shared object and a path that does not exist, both answered with
  // B_ENTRY_NOT_FOUND.
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("notes"), "not a shared object\n"));
  struct Case {
    std::string path;
    status_t status;
    // Compared only when status is B_OK; the rows expecting an error never look at it.
    korvane_host::AddOnKind kind;
  } const cases[] = {
      {TestAddOn("TestBrighten"), B_OK, korvane_host::ADDON_FILTER},
      {TestAddOn("TestTint"), B_OK, korvane_host::ADDON_CMS},
      {TestAddOn("TestOldFilter"), B_MISMATCHED_VALUES, korvane_host::ADDON_CONVERTER},
      {TestAddOn("TestNoEntry"), B_BAD_TYPE, korvane_host::ADDON_CONVERTER},
      {KORVANE_LIBRARY, B_BAD_TYPE, korvane_host::ADDON_CONVERTER},
      {dir.file("notes"), B_ENTRY_NOT_FOUND, korvane_host::ADDON_CONVERTER},
      {dir.file("missing"), B_ENTRY_NOT_FOUND, korvane_host::ADDON_CONVERTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    korvane_host::AddOn addOn;
    std::string error;
    EXPECT_EQ(korvane_host::LoadAddOn(c.path.c_str(), &addOn, &error), c.status) << error;
    // A refused add-on has to explain itself and leave no image behind, which is why the loop can
    // go on without calling UnloadAddOn.
    if (c.status != B_OK) {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(addOn.image, nullptr);
      continue;
    }
    EXPECT_EQ(addOn.kind, c.kind);
    if (c.kind == korvane_host::ADDON_FILTER) {
      EXPECT_STREQ(addOn.filterName, "TEST_BRIGHTEN");
    }
    if (c.kind == korvane_host::ADDON_CMS) {
      EXPECT_STREQ(addOn.cmsName, "TestTint");
    }
    // Comes last in the round because the checks above read names held in addOn, which are not to
    // be used once it is unloaded.
    korvane_host::UnloadAddOn(&addOn);
  }
}

TEST(KorvaneHost, KeepsSettingsFlattenedAndForgetsAFileThatIsNoMessage) {
  testsupport::TempDir root;
  // Points the settings folders below root for as long as this object lives, so the test neither
  // reads nor changes the settings of the user running it. It is declared after root and therefore
  // ends before the folder is removed.
  platform::ScopedStorageSandbox sandbox(root.path());
  BMessage settings;
  // The message starts with a field in it, so finding it empty afterwards proves that LoadSettings
  // cleared it and did not merely leave it alone. With no file saved yet the load still answers
  // B_OK.
  settings.AddString("left", "over");
  ASSERT_EQ(korvane_host::LoadSettings("Lumivar", &settings), B_OK);
  EXPECT_TRUE(settings.IsEmpty());

  settings.AddDouble("gamma", 2.2);
  ASSERT_EQ(korvane_host::SaveSettings("Lumivar", settings), B_OK);
  const std::string path = korvane_host::SettingsPath("Lumivar");
  EXPECT_EQ(path, platform::native_folders().settings + "/Korvane/add-ons/Lumivar");
  BMessage back;
  ASSERT_EQ(korvane_host::LoadSettings("Lumivar", &back), B_OK);
  double gamma = 0;
  EXPECT_EQ(back.FindDouble("gamma", &gamma), B_OK);
  EXPECT_EQ(gamma, 2.2);

  // Half of a flattened message cannot be unflattened again. The load still answers B_OK with an
  // empty message, and since back held gamma from the load before, this also shows that old fields
  // do not survive.
  const std::string flat = testsupport::readFile(path);
  ASSERT_TRUE(testsupport::writeFile(path, flat.substr(0, flat.size() / 2)));
  ASSERT_EQ(korvane_host::LoadSettings("Lumivar", &back), B_OK);
  EXPECT_TRUE(back.IsEmpty());
  // The name becomes the last part of a path, so one that climbs out of the add-ons folder, or an
  // empty one, is refused with B_BAD_VALUE.
  EXPECT_EQ(korvane_host::SaveSettings("../Lumivar", settings), B_BAD_VALUE);
  EXPECT_EQ(korvane_host::SaveSettings("", settings), B_BAD_VALUE);
}

TEST(KorvaneHost, KeepsTheOldSettingsWhenASaveFailsAndNeverWaitsOnAFifo) {
  testsupport::TempDir root;
  platform::ScopedStorageSandbox sandbox(root.path());
  BMessage settings;
  settings.AddDouble("gamma", 2.2);
  ASSERT_EQ(korvane_host::SaveSettings("Lumivar", settings), B_OK);
  const std::string path = korvane_host::SettingsPath("Lumivar");
  // Kept byte for byte, because the failed save must leave the very same file and not just one
  // that still loads.
  const std::string old = testsupport::readFile(path);
  // The file-size limit stands for a full disk.
  const int saved = testsupport::runInChildWithin(30, [&] {
    // The limit is in bytes and is set in a child process, so the test program itself can go on
    // writing larger files. Going past it raises SIGXFSZ, which kills a process by default; a
    // result of 0 therefore also means the save lived through that.
    struct rlimit limit = {4096, 4096};
    // 90 tells a limit that could not be set from a save that gave the wrong answer, which returns
    // 1.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    BMessage big;
    // 100000 bytes are far more than the 4096 allowed, so the save cannot succeed by fitting.
    big.AddString("text", std::string(100000, 'x').c_str());
    return korvane_host::SaveSettings("Lumivar", big) == B_ERROR ? 0 : 1;
  });
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(testsupport::readFile(path), old);
  // ls -A lists names starting with a dot too, so a half-written temporary beside the settings
  // would show up here.
  EXPECT_EQ(testsupport::runOutput("ls -A " + shellQuote(path.substr(0, path.rfind('/')))),
            "Lumivar\n");

  // mkfifo fails on a name that exists, so the saved file has to go first.
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here. The load runs in a child with a time limit so that a hang becomes a failed check and
  // does not stop the whole test run.
  const int loaded = testsupport::runInChildWithin(testsupport::kHangSeconds, [] {
    BMessage back;
    back.AddString("left", "over");
    return korvane_host::LoadSettings("Lumivar", &back) == B_OK && back.IsEmpty() ? 0 : 1;
  });
  EXPECT_EQ(loaded, 0) << "a FIFO in place of the settings is read as none";
}

// Whatever lies at an add-on's settings name, the run starts with empty
// settings at once and leaves it as it was.
TEST(KorvaneHost, HostileEntriesAtTheSettingsNameStartEmptyAndStay) {
  testsupport::TempDir root;
  platform::ScopedStorageSandbox sandbox(root.path());
  BMessage made;
  made.AddDouble("gamma", 2.2);
  // Saving once makes the folders on the way to the settings name, so there is a place to plant
  // the entries in.
  ASSERT_EQ(korvane_host::SaveSettings("Lumivar", made), B_OK);
  const std::string path = korvane_host::SettingsPath("Lumivar");
  for (const testsupport::HostileKind& hostile : testsupport::kHostileKinds) {
    SCOPED_TRACE(hostile.name);
    std::string why;
    const testsupport::Planted planted = testsupport::plantHostile(path, hostile, &why);
    ASSERT_NE(planted, testsupport::Planted::kFailed) << why;
    // A kind that cannot be made on this system is passed over, while one that should have worked
    // but failed stops the test just above.
    if (planted == testsupport::Planted::kSkipped) continue;
    // Taken after planting and compared after the load, so a load that replaces, removes or
    // rewrites the entry is noticed.
    const std::string before = testsupport::describeEntry(path);
    const int loaded = testsupport::runInChildWithin(testsupport::kHangSeconds, [] {
      BMessage settings;
      settings.AddString("left", "over");
      return korvane_host::LoadSettings("Lumivar", &settings) == B_OK && settings.IsEmpty() ? 0 : 1;
    });
    EXPECT_EQ(loaded, 0) << "1: settings not empty; -1: hung";
    EXPECT_EQ(testsupport::describeEntry(path), before);
    // Clears the name for the next kind whatever sort of entry lies there; a plain unlink would
    // not remove a directory.
    testsupport::run("rm -rf " + testsupport::shellQuote(path));
  }
}

TEST(KorvaneHost, MakesABitmapLayerOfAnArchivedBitmapAndRefusesABadArchive) {
  korvane_host::HostCommon common;
  auto image = Gradient(12, 7);
  BMessage archive;
  ASSERT_EQ(image->Archive(&archive), B_OK);

  struct Case {
    const char* what;
    // Changes a copy of the good archive in place. The lambdas capture nothing, so they convert to
    // this plain function pointer.
    void (*spoil)(BMessage*);
    bool usable;
  } const cases[] = {
      {"a deep archive", [](BMessage*) {}, true},
      {"another class", [](BMessage* m) { m->ReplaceString("class", "BView"); }, false},
      {"short pixel data",
       [](BMessage* m) {
         const void* data;
         ssize_t size;
         m->FindData("_data", B_RAW_TYPE, &data, &size);
         // Drops the last four bytes, one pixel. The copy has to be made before RemoveName,
         // because data points into the message and is no longer valid once the field is gone.
         std::string cut(static_cast<const char*>(data), size_t(size) - 4);
         m->RemoveName("_data");
         m->AddData("_data", B_RAW_TYPE, cut.data(), ssize_t(cut.size()));
       },
       false},
      {"rows narrower than the frame", [](BMessage* m) { m->ReplaceInt32("_rowbytes", 8); }, false},
      {"a space the layer does not paint",
       [](BMessage* m) {
         // With one byte per pixel, 12 bytes do hold a row of 12 pixels, so unlike the case
         // before, where 8 bytes stood against the 48 needed, the rows are not too narrow and the
         // colour space is what is refused.
         m->ReplaceInt32("_cspace", int32(B_CMAP8));
         m->ReplaceInt32("_rowbytes", 12);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils a fresh copy, so one case's damage does not carry over to the next.
    BMessage spoiled(archive);
    c.spoil(&spoiled);
    BMessage settings;
    settings.AddMessage("Image", &spoiled);
    std::unique_ptr<KorvaneLayer> layer(common.CreateLayerOfType("Bitmap", &settings));
    // A spoiled archive still yields a layer of type "Bitmap"; the refusal shows only in
    // InitCheck. Callers have to ask it before using the picture, as the loop does before it reads
    // the layer info.
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->GetType(), "Bitmap");
    EXPECT_EQ(layer->InitCheck() == B_OK, c.usable);
    if (!c.usable) continue;
    // GetLayerInfo returns a void pointer whose real type depends on the layer type, so this cast
    // holds only because GetType has just answered "Bitmap".
    auto* info = static_cast<bitmap_layer_info*>(layer->GetLayerInfo());
    EXPECT_EQ(layer->Bounds(), image->Bounds());
    EXPECT_EQ(info->colorspace, 1);
    EXPECT_EQ(info->channels, 15);
    // Compares the 48 bytes of pixels in each row and steps each bitmap by its own BytesPerRow, so
    // differing row padding does not matter.
    for (int32 y = 0; y < 7; y++)
      EXPECT_EQ(memcmp(static_cast<uint8*>(info->bitmap->Bits()) + y * info->bitmap->BytesPerRow(),
                       static_cast<uint8*>(image->Bits()) + y * image->BytesPerRow(), 12 * 4),
                0);
  }
  // A type the host does not make gives no layer at all, unlike a known type with a bad picture.
  EXPECT_EQ(common.CreateLayerOfType("Vector", nullptr), nullptr);
}

TEST(KorvaneHost, CropsABitmapLayerToTheAreaAndRefusesAnAreaOutsideIt) {
  korvane_host::HostCommon common;
  auto image = Gradient(12, 7);
  std::unique_ptr<KorvaneLayer> layer(BitmapLayerOf(common, image.get()));
  ASSERT_NE(layer, nullptr);
  // This area shares no pixel with the 12 by 7 picture. The crop has to fail and leave the layer's
  // bounds as they were.
  EXPECT_NE(layer->Crop(BRect(40, 40, 50, 50)), B_OK);
  EXPECT_EQ(layer->Bounds(), image->Bounds());

  // BRect edges are inclusive: 3 to 6 and 2 to 5 are four columns by four rows. The result starts
  // at the origin again, hence the bounds 0, 0, 3, 3.
  ASSERT_EQ(layer->Crop(BRect(3, 2, 6, 5)), B_OK);
  EXPECT_EQ(layer->Bounds(), BRect(0, 0, 3, 3));
  // Fetched after the crop, so that the bitmap read below is the cropped one.
  auto* info = static_cast<bitmap_layer_info*>(layer->GetLayerInfo());
  const uint8* corner = static_cast<const uint8*>(info->bitmap->Bits());
  EXPECT_EQ(corner[0], 30);  // the pixel that was at (3, 2)
  EXPECT_EQ(corner[1], 40);
}

// What an add-on asks of the layer besides a crop: growing keeps the
// picture in the top left corner, a clear paints every row, and a
// thumbnail takes evenly spaced pixels of the whole picture.
TEST(KorvaneHost, GrowsClearsAndThumbnailsABitmapLayer) {
  korvane_host::HostCommon common;
  auto image = Gradient(12, 7);
  std::unique_ptr<KorvaneLayer> layer(BitmapLayerOf(common, image.get()));
  ASSERT_NE(layer, nullptr);

  // The caller owns the returned bitmap. Asking for 6 across a width of 12 takes every second
  // pixel: the 7 rows become 3, and thumbnail pixel (5, 2) comes from (10, 4).
  std::unique_ptr<BBitmap> thumb(layer->Thumb(6));
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->Bounds(), BRect(0, 0, 5, 2));
  EXPECT_EQ(PixelAt(thumb.get(), 5, 2), PixelAt(image.get(), 10, 4));

  // Resize takes a width and height in pixels, while Bounds gives the last index, so 20 by 10
  // reads back as 0, 0, 19, 9.
  ASSERT_EQ(layer->Resize(20, 10), B_OK);
  auto* info = static_cast<bitmap_layer_info*>(layer->GetLayerInfo());
  EXPECT_EQ(layer->Bounds(), BRect(0, 0, 19, 9));
  // (11, 6) is the bottom right pixel of the old picture, so the picture is checked out to its far
  // corner.
  for (const BPoint at : {BPoint(3, 0), BPoint(11, 6)})
    EXPECT_EQ(PixelAt(info->bitmap, at.x, at.y), PixelAt(image.get(), at.x, at.y));

  // rgb_color lists red, green, blue, alpha while the bitmap stores blue first, so 10, 20, 30, 40
  // is found in memory as 30, 20, 10, 40. (19, 9) lies in the part added by growing, which must be
  // painted too.
  ASSERT_EQ(layer->Clear(rgb_color{10, 20, 30, 40}), B_OK);
  for (const BPoint at : {BPoint(0, 0), BPoint(19, 9)})
    EXPECT_EQ(PixelAt(info->bitmap, at.x, at.y), (std::vector<uint8>{30, 20, 10, 40}));
}

// What an add-on reports through the services is kept in order for the
// host to show.
TEST(KorvaneHost, ServicesKeepEachStatusLineAndProgressStep) {
  korvane_host::HostCommon common;
  common.SetStatus("Filtering %d of %s", 3, "7");
  common.UpdateProgress(40);
  // A null format is kept as an empty line and not dropped, so the lines still match the calls one
  // for one.
  common.SetStatus(nullptr);
  common.UpdateProgress(100);
  EXPECT_EQ(common.StatusLines(), (std::vector<std::string>{"Filtering 3 of 7", ""}));
  EXPECT_EQ(common.Progress(), (std::vector<int32>{40, 100}));
}

// The save panel starts on PNG and names the translator that writes it.
TEST(KorvaneHost, TheSavePanelStartsOnPngAndNamesItsTranslator) {
  TranslatorSavePanel panel("Save");
  translator_id translator = 0;
  uint32 format = 0;
  panel.GetFormat(&translator, &format);
  EXPECT_EQ(format, uint32(B_PNG_FORMAT));
  const translation_format* formats = nullptr;
  int32 count = 0;
  // The default roster is asked about the id the panel gave, so the id must belong to an installed
  // translator and that translator must list PNG among its outputs.
  ASSERT_EQ(BTranslatorRoster::Default()->GetOutputFormats(translator, &formats, &count), B_OK);
  bool writesIt = false;
  for (int32 i = 0; i < count; i++) writesIt = writesIt || formats[i].type == format;
  EXPECT_TRUE(writesIt);
}

// A layer, filter and colour management that override only what they must
// get the base answers for everything else: nothing to configure, and no
// crop or private operation done.
TEST(KorvaneHost, BaseClassesDeclineWhatAnAddOnDoesNotOverride) {
  struct PlainLayer : KorvaneLayer {
    void* GetLayerInfo() override { return nullptr; }
    void Render(BBitmap*, BRect) override {}
    status_t Resize(int32, int32) override { return B_OK; }
    status_t Clear(rgb_color) override { return B_OK; }
  } layer;
  EXPECT_EQ(layer.GetLayerConfig(), nullptr);
  EXPECT_EQ(layer.Crop(BRect(0, 0, 1, 1)), B_ERROR);
  EXPECT_EQ(layer.Perform(perform_code(1), nullptr), B_ERROR);

  struct PlainFilter : KorvaneFilter {
    // Null arguments are enough, because the test calls only Perform and never Filter.
    PlainFilter() : KorvaneFilter(nullptr, nullptr, false) {}
    int32 Filter(KorvaneLayer*, filter_mode, proof_quality) override { return 0; }
  } filter;
  EXPECT_EQ(filter.Perform(perform_code(1), nullptr), B_ERROR);

  struct PlainCMS : KorvaneCMS {
    PlainCMS() : KorvaneCMS(nullptr) {}
    void Transform(BBitmap*, BRect) override {}
    void Transform(rgb_color in, rgb_color* out) override { *out = in; }
  } cms;
  EXPECT_EQ(cms.Perform(perform_code(1), nullptr), B_ERROR);
}

// A document's layers and the host's list place an item at the index asked
// for, -1 appending; past the end a document appends and the list refuses.
// Reading outside 0 .. count - 1 answers NULL, and so does removing there.
TEST(KorvaneHost, DocumentsAndListsPlaceItemsByIndexAndAnswerNullOutside) {
  struct NamedLayer : KorvaneLayer {
    // The one-letter name makes the order of the layers readable as a string such as "bfacde".
    explicit NamedLayer(char name) : name(name) {}
    void* GetLayerInfo() override { return nullptr; }
    void Render(BBitmap*, BRect) override {}
    status_t Resize(int32, int32) override { return B_OK; }
    status_t Clear(rgb_color) override { return B_OK; }
    char name;
  };
  KorvaneDocument document(4, 3);
  // A null layer is refused and must not be counted; the first real add below expects to find
  // itself alone, as "a".
  EXPECT_EQ(document.AddLayer(nullptr, -1), B_BAD_VALUE);
  // Reads the document's order through its public calls. The cast holds because only NamedLayer
  // objects are added to this document.
  auto layers = [&] {
    std::string order;
    for (int32 i = 0; i < document.CountLayers(); i++)
      order += static_cast<NamedLayer*>(document.LayerAt(i))->name;
    return order;
  };
  YList list;
  // The list stores pointers, so it is given the addresses of these letters, and a removal can be
  // checked by comparing addresses. The array has to outlive the list's use of them.
  char items[] = "abcdef";
  auto listed = [&] {
    std::string order;
    for (int32 i = 0; i < list.CountItems(); i++) order += *static_cast<char*>(list.ItemAt(i));
    return order;
  };
  // Each row does the same add on both and builds on the row before. With three items, index 2 in
  // the third row inserted at the then end, which both take; index 4 leaves a gap after 3, so the
  // document appends "d" while the list stays at "bac". The same split happens for -2, as only -1
  // means append to the list.
  const struct {
    int32 index;
    const char* layers;
    bool taken;  // by the list
    const char* listed;
  } adds[] = {{-1, "a", true, "a"},      {0, "ba", true, "ba"},       {2, "bac", true, "bac"},
              {4, "bacd", false, "bac"}, {-2, "bacde", false, "bac"}, {1, "bfacde", true, "bfac"}};
  for (size_t i = 0; i < std::size(adds); i++) {
    EXPECT_EQ(document.AddLayer(new NamedLayer(items[i]), adds[i].index), B_OK);
    EXPECT_EQ(layers(), adds[i].layers) << adds[i].index;
    EXPECT_EQ(list.AddItem(&items[i], adds[i].index), adds[i].taken) << adds[i].index;
    EXPECT_EQ(listed(), adds[i].listed) << adds[i].index;
  }
  // The document now holds six layers, so 6 is the first index past the end and 5 the last valid
  // one.
  for (int32 outside : {-1, 6}) EXPECT_EQ(document.LayerAt(outside), nullptr) << outside;
  EXPECT_EQ(static_cast<NamedLayer*>(document.LayerAt(5))->name, 'e');
  // The list reads "bfac" here, so index 3 is the "c", stored as the address of items[2].
  EXPECT_EQ(list.RemoveItem(3), &items[2]);
  // Past the end now lies the slot the last item left.
  for (int32 outside : {-1, 3}) {
    EXPECT_EQ(list.ItemAt(outside), nullptr) << outside;
    EXPECT_EQ(list.RemoveItem(outside), nullptr) << outside;
  }
  // Removing the "b" at the front moves the others down, leaving "fa".
  EXPECT_EQ(list.RemoveItem(0), &items[1]);
  EXPECT_EQ(listed(), "fa");
}

namespace {

// A swatch's side of the colour window: a handler on a running looper
// that keeps what it is sent.
class ColourTarget : public BHandler {
 public:
  ColourTarget() : BHandler("swatch") {}
  // Runs on the looper's thread while the test reads from its own, hence the lock. The message is
  // copied because the looper deletes it after dispatch. Whatever arrives is kept, so an
  // unexpected extra message would show in the count.
  void MessageReceived(BMessage* message) override {
    std::lock_guard<std::mutex> hold(lock);
    received.push_back(*message);
  }
  // Returns a copy made under the lock, so the caller can look through it while further messages
  // arrive.
  std::vector<BMessage> Received() {
    std::lock_guard<std::mutex> hold(lock);
    return received;
  }
  std::mutex lock;
  std::vector<BMessage> received;
};

// Answers all zeroes, alpha included, when the field is missing or of another size. The size is
// checked before the copy so that no more than the field holds is read.
rgb_color ColourOf(const BMessage& message) {
  const void* data = nullptr;
  ssize_t size = 0;
  rgb_color colour = {0, 0, 0, 0};
  if (message.FindData("RGBColor", B_RGB_COLOR_TYPE, &data, &size) == B_OK &&
      size == ssize_t(sizeof(colour)))
    memcpy(&colour, data, sizeof(colour));
  return colour;
}

}  // namespace

TEST(KorvaneHost, TheColourWindowShowsTheColourAskedAndSendsEachPickUnderItsTitle) {
  // Made with new because a looper deletes itself when it quits, and the handlers still attached
  // to it go with it. Neither is deleted by hand.
  BLooper* looper = new BLooper("swatches");
  ColourTarget* target = new ColourTarget();
  looper->AddHandler(target);
  looper->Run();
  korvane_host::HostCommon common;
  const rgb_color asked = {120, 200, 30, 255};
  // Builds a request for the colour window: the colour to start from, the title that will come
  // back with each pick, and the handler to send picks to. The handler travels as a bare pointer,
  // so it must live as long as the window may use it.
  auto conf = [&](const char* title, bool withTarget) {
    BMessage message('conf');
    message.AddData("RGBColor", B_RGB_COLOR_TYPE, &asked, sizeof(asked), true, 1);
    message.AddString("Title", title);
    if (withTarget) message.AddPointer("Target", target);
    return message;
  };
  // Other add-ons, and a request without a target, open nothing.
  BMessage other = conf("To nobody", true), untargeted = conf("Untargeted", false);
  // Both requests that should open nothing go out before the valid one, so they have already been
  // sent when their windows are looked for further down.
  common.SendMessage("NoSuchAddon", &other);
  common.SendMessage("ColorWindowAddon", &untargeted);
  BMessage outline = conf("Outline", true);
  common.SendMessage("ColorWindowAddon", &outline);

  BWindow* window = test_kit::FindWindow("Outline", 30000000);
  ASSERT_NE(window, nullptr) << "no colour window titled Outline appeared";
  EXPECT_EQ(test_kit::FindWindow("To nobody"), nullptr);
  EXPECT_EQ(test_kit::FindWindow("Untargeted"), nullptr);
  // The window runs in a thread of its own, so its views may only be touched under its lock. The
  // value and frame are copied out, and the lock is released before the click, which the window
  // has to handle itself.
  window->Lock();
  BColorControl* control = dynamic_cast<BColorControl*>(window->FindView("color"));
  ASSERT_NE(control, nullptr);
  const rgb_color shown = control->ValueAsColor();
  const BRect frame = control->Frame();
  window->Unlock();
  EXPECT_EQ(shown, asked);

  // The first cell of the red ramp: red becomes 0, the rest stays.
  test_kit::Click(window, BPoint(frame.left + 2, frame.top + 2));
  // The click is handled on the window's thread and the pick travels on to the looper's, so the
  // target is read only after things have settled.
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::vector<BMessage> received = target->Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].what, uint32('setC'));
  const char* title = nullptr;
  EXPECT_EQ(received[0].FindString("Title", &title), B_OK);
  EXPECT_STREQ(title, "Outline");
  // Only red changed, from 120 to 0; green 200, blue 30 and the alpha stay as asked.
  EXPECT_EQ(ColourOf(received[0]), (rgb_color{0, 200, 30, 255}));

  // Quit must be called with the lock held, and it deletes the object, so neither pointer may be
  // used afterwards. The window goes first, while the target it sends to still exists.
  window->Lock();
  window->Quit();
  looper->Lock();
  looper->Quit();
}

// The program, run as a user runs it, in a sandbox of its own.
class KorvaneHostProgram : public ::testing::Test {
 protected:
  // Runs the program; with `fileSizeLimit` (bytes) under that RLIMIT_FSIZE,
  // which stands for a full disk.
  int Run(const std::string& arguments, std::string* output = nullptr, long fileSizeLimit = 0) {
    // prlimit starts the program under the limit, so only that run is held to it and not the test
    // itself.
    const std::string limit =
        fileSizeLimit > 0 ? "prlimit --fsize=" + std::to_string(fileSizeLimit) + " " : "";
    // The arguments go into the shell line as they are, so callers quote their paths themselves.
    // Error output is merged into the normal output, where the tests look for messages. Runs
    // within one test share root, so settings kept by one run are there for the next.
    const std::string command =
        "SUITE_BACKEND=headless SUITE_TEXT_EDITOR=true "
        "SUITE_STORAGE_SANDBOX=" +
        shellQuote(root.path()) + " " + limit + shellQuote(KORVANE_HOST) + " " + arguments +
        " 2>&1";
    int status = -1;
    std::string out = testsupport::runOutput(command, &status);
    if (output != nullptr) *output = out;
    return status;
  }
  // ImageMagick's reading of one of our files.
  testsupport::Image Read(const std::string& path) {
    testsupport::Image image;
    // Leaves read.ppm in dir and overwrites it on each call, so a test that lists the folder has
    // to do so before it calls this.
    const std::string ppm = dir.file("read.ppm");
    EXPECT_EQ(testsupport::run(testsupport::imageMagick() + " " + shellQuote(path) + " " +
                               shellQuote(ppm)),
              0);
    EXPECT_TRUE(testsupport::readPnm(ppm, image));
    return image;
  }
  testsupport::Image Input() {
    testsupport::Image image = testsupport::makeTestImage(64, 48);
    EXPECT_TRUE(testsupport::writePpm(dir.file("in.ppm"), image));
    return image;
  }
  // The input with each pixel changed by f(red, green, blue).
  template <typename F>
  static testsupport::Image Changed(testsupport::Image image, F f) {
    // Pixels are packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The image
    // was taken by value, so the caller's stays unchanged. Only the upper end is clamped, 240 + 40
    // giving 255, so f must not produce negative numbers.
    for (uint32_t& p : image.pixels) {
      int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      f(r, g, b);
      p = uint32_t(std::min(r, 255)) << 16 | uint32_t(std::min(g, 255)) << 8 |
          uint32_t(std::min(b, 255));
    }
    return image;
  }

  // The storage sandbox of the program: its settings and temporary folder live here, apart from
  // the pictures in dir.
  testsupport::TempDir root;
  testsupport::TempDir dir;
};

TEST_F(KorvaneHostProgram, RunsAFilterWithItsSettingsViewSetFromTheCommandLine) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  const testsupport::Image in = Input();
  std::string output;
  ASSERT_EQ(
      Run("filter " + shellQuote(TestAddOn("TestBrighten")) + " " + shellQuote(dir.file("in.ppm")) +
              " " + shellQuote(dir.file("out.png")) + " --set amount=40",
          &output),
      0)
      << output;
  // Adds 40 to each channel and lets Changed stop at 255, so bright pixels must saturate and not
  // wrap round.
  const testsupport::Image expected =
      Changed(in, [](int& r, int& g, int& b) { r += 40, g += 40, b += 40; });
  // PNG loses nothing, so the pictures are expected to agree exactly.
  EXPECT_EQ(testsupport::maxChannelDifference(Read(dir.file("out.png")), expected), 0);
}

// The threshold filter reads and writes pixels through the editor
// library's tools, which the host points at the image's layer.
TEST_F(KorvaneHostProgram, RunsTheThresholdFilterAtTheValueItsControlIsSetTo) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  const testsupport::Image in = Input();
  std::string output;
  ASSERT_EQ(Run("filter Duotrane " + shellQuote(dir.file("in.ppm")) + " " +
                    shellQuote(dir.file("out.png")) + " --set Threshold=100",
                &output),
            0)
      << output;
  // The mean is a whole-number division: a sum of 299 gives 99 and turns black, 300 gives 100 and
  // turns white, so a value equal to the threshold counts as white.
  const testsupport::Image expected =
      Changed(in, [](int& r, int& g, int& b) { r = g = b = (r + g + b) / 3 < 100 ? 0 : 255; });
  EXPECT_EQ(testsupport::maxChannelDifference(Read(dir.file("out.png")), expected), 0);
}

TEST_F(KorvaneHostProgram, KeepsAColourManagementsSettingsForTheNextRun) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  const testsupport::Image in = Input();
  // Only blue is raised, so a tint that touched red or green would be noticed. Both runs are
  // compared with this same picture.
  const testsupport::Image expected = Changed(in, [](int&, int&, int& b) { b += 30; });
  const std::string addOn = shellQuote(TestAddOn("TestTint"));
  const std::string input = shellQuote(dir.file("in.ppm"));
  ASSERT_EQ(
      Run("cms " + addOn + " " + input + " " + shellQuote(dir.file("a.png")) + " --set amount=30"),
      0);
  // Without --set the kept value is used.
  ASSERT_EQ(Run("cms " + addOn + " " + input + " " + shellQuote(dir.file("b.png"))), 0);
  EXPECT_EQ(testsupport::maxChannelDifference(Read(dir.file("a.png")), expected), 0);
  EXPECT_EQ(testsupport::maxChannelDifference(Read(dir.file("b.png")), expected), 0);
}

TEST_F(KorvaneHostProgram, GivesAColourManagementASettingAsTheNumberTyped) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  const testsupport::Image in = Input();
  // Lumivar keeps its gamma itself and shows it on a slider of whole
  // hundredths from 100 to 300: the number typed must reach it whole.
  struct Case {
    const char* typed;
    double gamma;
  } const cases[] = {{"2.2", 2.2}, {"1.5", 1.5}, {"2.123", 2.123}, {"3", 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string output;
    ASSERT_EQ(Run("cms Lumivar " + shellQuote(dir.file("in.ppm")) + " " +
                      shellQuote(dir.file("out.png")) + " --set gamma=" + c.typed,
                  &output),
              0)
        << output;
    const double exponent = 1.8 / c.gamma;
    const testsupport::Image expected = Changed(in, [exponent](int& r, int& g, int& b) {
      // The result is cut off, not rounded. For gamma 3 the exponent is 0.6, and a channel of 128
      // comes to about 168.6 and is stored as 168.
      for (int* v : {&r, &g, &b}) *v = int(255.0 * std::pow(*v / 255.0, exponent)) & 0xff;
    });
    EXPECT_EQ(testsupport::maxChannelDifference(Read(dir.file("out.png")), expected), 0);
    // Opens the folder the program just used from inside the test process, so the settings it kept
    // can be read directly. It ends with this round of the loop.
    platform::ScopedStorageSandbox sandbox(root.path());
    BMessage kept;
    ASSERT_EQ(korvane_host::LoadSettings("Lumivar", &kept), B_OK);
    double gamma = 0;
    EXPECT_EQ(kept.FindDouble("gamma", &gamma), B_OK);
    EXPECT_EQ(gamma, c.gamma) << "the kept gamma is the one typed";
  }
}

TEST_F(KorvaneHostProgram, GivesAKeptSettingTheTypeTheAddOnKeepsItAs) {
  {
    platform::ScopedStorageSandbox sandbox(root.path());
    BMessage kept;
    // Saved beforehand so that the key exists as a bool; the text given with --set must then be
    // stored as a bool too, and not as a string or number.
    kept.AddBool("has_been_warned", false);
    ASSERT_EQ(korvane_host::SaveSettings("Background", kept), B_OK);
  }
  // A converter runs with "-" or with no input at all for no image.
  struct Case {
    const char* arguments;
    bool warned;
  } const cases[] = {
      {"- --set has_been_warned=true", true},
      {"--set has_been_warned=0", false},
      {"- --set has_been_warned=1", true},
      {"--set has_been_warned=false", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string output;
    ASSERT_EQ(Run(std::string("convert Background ") + c.arguments, &output), 0) << output;
    platform::ScopedStorageSandbox sandbox(root.path());
    BMessage kept;
    ASSERT_EQ(korvane_host::LoadSettings("Background", &kept), B_OK);
    // Starts as the opposite of what is expected, so a lookup that finds nothing cannot pass by
    // chance.
    bool warned = !c.warned;
    EXPECT_EQ(kept.FindBool("has_been_warned", &warned), B_OK) << "kept as true/false";
    EXPECT_EQ(warned, c.warned);
  }
}

TEST_F(KorvaneHostProgram, RefusesAnUnknownKeyOrAValueThatDoesNotReadAndKeepsWhatWasKept) {
  Input();
  const std::string in = shellQuote(dir.file("in.ppm")), out = shellQuote(dir.file("out.png"));
  // Sets the value that must survive the refusals. It writes to first.png, leaving out.png absent,
  // so any out.png found later came from a refused run.
  ASSERT_EQ(Run("cms Lumivar " + in + " " + shellQuote(dir.file("first.png")) + " --set gamma=2.2"),
            0);
  // Case matters in these keys: gamma is the setting the add-on keeps, Gamma the slider with its
  // range of 100 to 300. In the row that gives gamma twice, 2.5 is good by itself, but the empty
  // second value refuses the whole run, so 2.5 must not be kept either.
  struct Case {
    std::string arguments;
    const char* says;
  } const cases[] = {
      {"cms Lumivar " + in + " " + out + " --set nosuchkey=5", "keeps no setting \"nosuchkey\""},
      {"cms Lumivar " + in + " " + out + " --set gamma=abc", "does not read"},
      {"cms Lumivar " + in + " " + out + " --set gamma=2.5 --set gamma=", "does not read"},
      {"filter " + shellQuote(TestAddOn("TestBrighten")) + " " + in + " " + out +
           " --set amount=abc",
       "takes a number"},
      // A control's value is a finite number within its range, never
      // turned into a whole number before that is known.
      {"filter " + shellQuote(TestAddOn("TestBrighten")) + " " + in + " " + out +
           " --set amount=256",
       "takes a number from 0 to 255"},
      {"cms Lumivar " + in + " " + out + " --set Gamma=nan", "takes a number from 100 to 300"},
      {"cms Lumivar " + in + " " + out + " --set Gamma=-inf", "takes a number from 100 to 300"},
      {"cms Lumivar " + in + " " + out + " --set Gamma=1e30", "takes a number from 100 to 300"},
      {"cms Lumivar " + in + " " + out + " --set Gamma=99.5", "takes a number from 100 to 300"},
      {"convert Lumivar --set gamma=3", "is not a convert add-on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string output;
    EXPECT_NE(Run(c.arguments, &output), 0) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    struct stat st;
    // Checked after each run, so the case that wrote something is the one named in the failure.
    EXPECT_NE(stat(dir.file("out.png").c_str(), &st), 0) << "nothing was written";
    platform::ScopedStorageSandbox sandbox(root.path());
    BMessage kept;
    ASSERT_EQ(korvane_host::LoadSettings("Lumivar", &kept), B_OK);
    double gamma = 0;
    EXPECT_EQ(kept.FindDouble("gamma", &gamma), B_OK);
    EXPECT_EQ(gamma, 2.2) << "the kept gamma is unchanged";
  }
}

TEST_F(KorvaneHostProgram, RunsAConverterThatWorksInItsConstructor) {
  Input();
  // The converter's page is looked for in the sandbox's own tmp folder, which is made here before
  // the run.
  const std::string temp = root.path() + "/tmp";
  ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
  std::string output;
  ASSERT_EQ(Run("convert Quorlap " + shellQuote(dir.file("in.ppm")), &output), 0) << output;
  std::vector<std::string> pages;
  if (DIR* folder = opendir(temp.c_str())) {
    // rfind with position 0 can match only at the start, so this keeps the names beginning with
    // "quorlap-" and skips the rest, "." and ".." included.
    while (dirent* entry = readdir(folder))
      if (std::string(entry->d_name).rfind("quorlap-", 0) == 0) pages.push_back(entry->d_name);
    closedir(folder);
  }
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(testsupport::readFile(temp + "/" + pages[0]).rfind("<html><body bgcolor", 0), 0u);
}

TEST_F(KorvaneHostProgram, AnOutputThatDoesNotFitKeepsThePictureItWouldReplace) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  REQUIRE_TOOL("prlimit", "util-linux");
  const testsupport::Image in = Input();
  const std::string addOn = shellQuote(TestAddOn("TestBrighten"));
  // An amount of 0 leaves the pixels as they were, so picture.png can be compared with the input
  // itself at the end.
  ASSERT_EQ(Run("filter " + addOn + " " + shellQuote(dir.file("in.ppm")) + " " +
                shellQuote(dir.file("picture.png")) + " --set amount=0"),
            0);
  ASSERT_EQ(Run("filter " + addOn + " " + shellQuote(dir.file("in.ppm")) + " " +
                shellQuote(dir.file("earlier.png"))),
            0);
  const std::string picture = testsupport::readFile(dir.file("picture.png"));
  // The test means something only if a whole picture is larger than the 2048 bytes allowed later;
  // a smaller one would fit and the write would succeed.
  ASSERT_GT(picture.size(), 2048u);
  struct Case {
    const char* what;
    std::string in, out;
  } const cases[] = {
      {"the output is the input", dir.file("picture.png"), dir.file("picture.png")},
      {"the output is an earlier picture", dir.file("in.ppm"), dir.file("earlier.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Raw bytes are compared, so even a rewrite with the same pixels would count as a change.
    const std::string before = testsupport::readFile(c.out);
    // The file-size limit stands for a full disk: 2 KiB hold no picture.
    std::string output;
    EXPECT_EQ(Run("filter " + addOn + " " + shellQuote(c.in) + " " + shellQuote(c.out) +
                      " --set amount=40",
                  &output, 2048),
              1)
        << output;
    EXPECT_NE(output.find("cannot write"), std::string::npos) << output;
    EXPECT_EQ(testsupport::readFile(c.out), before);
  }
  // Listed before Read is called, since that adds read.ppm to this folder.
  EXPECT_EQ(testsupport::runOutput("ls -A " + shellQuote(dir.path())),
            "earlier.png\nin.ppm\npicture.png\n")
      << "no temporary is left";
  EXPECT_EQ(testsupport::maxChannelDifference(Read(dir.file("picture.png")), in), 0)
      << "the picture is whole";
}

TEST_F(KorvaneHostProgram, ReportsWhatItCannotDo) {
  Input();
  const std::string in = shellQuote(dir.file("in.ppm")), out = shellQuote(dir.file("out.png"));
  struct Case {
    std::string arguments;
    // A wrong command line or an unreadable picture ends with 1, while an add-on that cannot be
    // loaded or is of another kind ends with 2.
    int status;
    const char* says;
  } const cases[] = {
      {"", 1, "usage"},
      {"filter " + shellQuote(TestAddOn("TestBrighten")) + " " + in, 1, "usage"},
      {"filter " + shellQuote(TestAddOn("TestBrighten")) + " " +
           shellQuote(dir.file("missing.png")) + " " + out,
       1, "cannot read"},
      {"cms " + shellQuote(TestAddOn("TestBrighten")) + " " + in + " " + out, 2,
       "is not a cms add-on"},
      {"convert " + shellQuote(TestAddOn("TestNoEntry")), 2, "without its type or entry"},
      {"convert NoSuchAddOn", 2, "NoSuchAddOn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string output;
    EXPECT_EQ(Run(c.arguments, &output), c.status) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
  // One check after the loop is enough here, as none of the cases may write the output.
  struct stat st;
  EXPECT_NE(stat(dir.file("out.png").c_str(), &st), 0);
}
