// File icons: one picture per kind of entry, chosen by folder, type, name
// and execute bits, doubled exactly for the large size, links marked; and
// a volume's icon, drawn only while the volume is mounted.
#include <Bitmap.h>
#include <FileIcons.h>
#include <NodeInfo.h>
#include <PathMap.h>
#include <PngWriter.h>
#include <Volume.h>

#include <tempdir.h>

#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Icons by kind: each kind its own picture, 32 x 32 the 16 x 16 one
// doubled, corners transparent, links marked; a sheet of all of them is
// left beside the test program for a person to look at.
TEST(FileIcons, DifferByKindAndScaleExactly) {
  testsupport::TempDir temp;
  ASSERT_EQ(mkdir(temp.file("folder").c_str(), 0755), 0);
  ASSERT_TRUE(testsupport::writeFile(temp.file("notes.txt"), "words"));
  ASSERT_TRUE(testsupport::writeFile(temp.file("photo.png"), "not really"));
  // The name has no extension, so only the type attribute set below can make this an archive.
  ASSERT_TRUE(testsupport::writeFile(temp.file("typed"), "x"));
  ASSERT_TRUE(testsupport::writeFile(temp.file("tool"), "#!/bin/sh\n"));
  ASSERT_EQ(chmod(temp.file("tool").c_str(), 0755), 0);
  ASSERT_EQ(symlink("notes.txt", temp.file("link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", temp.file("dangling").c_str()), 0);
  {
    BNode typed(temp.file("typed").c_str());
    // Without user attributes on the file system the "typed" case cannot hold, so the whole test
    // is skipped. The braces close the node before the cases open it again.
    if (BNodeInfo(&typed).SetType("application/zip") == B_UNSUPPORTED)
      GTEST_SKIP() << "no user attributes here";
  }
  struct Case {
    const char* name;
    platform::IconKind kind;
  } cases[] = {
      {"folder", platform::kFolderIcon},    {"notes.txt", platform::kTextIcon},
      {"photo.png", platform::kImageIcon},  {"typed", platform::kArchiveIcon},
      {"tool", platform::kApplicationIcon}, {"link", platform::kTextIcon},
  };
  for (const Case& c : cases) {
    BNode node(temp.file(c.name).c_str());
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH];
    // Null tells icon_kind that the node gave no type. The "link" case expects the kind of its
    // target, notes.txt.
    bool typed = info.GetType(type) == B_OK;
    EXPECT_EQ(platform::icon_kind(node._Path(), typed ? type : nullptr), c.kind) << c.name;
  }

  const int32 kinds = platform::kIconKindCount;
  // Each kind gets a 34-pixel column, 32 for the icon and 2 as a gap, so kind 2 starts at x = 68.
  // The 68 rows make two bands of 34: the kinds above, the marked link below.
  BBitmap sheet(BRect(0, 0, kinds * 34 - 1, 67), B_CMAP8);
  memset(sheet.Bits(), B_TRANSPARENT_MAGIC_CMAP8, (size_t)sheet.BitsLength());
  std::vector<std::vector<uint8>> larges;
  for (int32 kind = 0; kind < kinds; kind++) {
    BBitmap mini(BRect(0, 0, 15, 15), B_CMAP8), large(BRect(0, 0, 31, 31), B_CMAP8);
    ASSERT_EQ(platform::draw_icon((platform::IconKind)kind, false, &mini, B_MINI_ICON), B_OK);
    ASSERT_EQ(platform::draw_icon((platform::IconKind)kind, false, &large, B_LARGE_ICON), B_OK);
    const uint8* small = static_cast<const uint8*>(mini.Bits());
    const uint8* big = static_cast<const uint8*>(large.Bits());
    std::vector<uint8> pixels;
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
        // Rows are stepped by BytesPerRow because a bitmap may pad them; `pixels` is packed, so
        // there the same pixel is at y * 32 + x.
        uint8 pixel = big[y * large.BytesPerRow() + x];
        // Each small pixel must fill a 2 x 2 block: large (5, 7) is compared with small (2, 3).
        ASSERT_EQ(pixel, small[(y / 2) * mini.BytesPerRow() + x / 2]) << kind;
        pixels.push_back(pixel);
        static_cast<uint8*>(sheet.Bits())[y * sheet.BytesPerRow() + kind * 34 + x] = pixel;
      }
    EXPECT_EQ(pixels[0], B_TRANSPARENT_MAGIC_CMAP8);
    // Comparing with the kinds drawn so far covers each pair once.
    for (const auto& other : larges) EXPECT_NE(pixels, other) << "kind " << kind;
    larges.push_back(pixels);
  }
  entry_ref linkRef, danglingRef;
  ASSERT_EQ(get_ref_for_path(temp.file("link").c_str(), &linkRef), B_OK);
  ASSERT_EQ(get_ref_for_path(temp.file("dangling").c_str(), &danglingRef), B_OK);
  BBitmap link(BRect(0, 0, 31, 31), B_CMAP8);
  ASSERT_EQ(BNodeInfo::GetTrackerIcon(&linkRef, &link, B_LARGE_ICON), B_OK);
  // Copies the marked link into the second band, which starts at row 34, in the first column.
  for (int y = 0; y < 32; y++)
    memcpy(static_cast<uint8*>(sheet.Bits()) + (34 + y) * sheet.BytesPerRow(),
           static_cast<uint8*>(link.Bits()) + y * link.BytesPerRow(), 32);
  // The text icon with the arrow over its bottom-left corner.
  const uint8* linked = static_cast<const uint8*>(link.Bits());
  const std::vector<uint8>& text = larges[platform::kTextIcon];
  // Row 31, column 0 is the bottom-left pixel: clear in the plain icon, covered by the arrow in
  // the linked one. Row 10, column 20 lies outside the arrow and must be unchanged.
  EXPECT_EQ(text[31 * 32], B_TRANSPARENT_MAGIC_CMAP8);
  EXPECT_NE(linked[31 * link.BytesPerRow()], B_TRANSPARENT_MAGIC_CMAP8);
  EXPECT_EQ(linked[10 * link.BytesPerRow() + 20], text[10 * 32 + 20]);
  // A link to nothing still gets an icon. This draws over `link`, whose bits `linked` points to,
  // so the comparisons above have to come first.
  EXPECT_EQ(BNodeInfo::GetTrackerIcon(&danglingRef, &link, B_LARGE_ICON), B_OK);
  // 20 x 20 matches neither the mini nor the large size, so the call must refuse it and not scale
  // the picture.
  BBitmap wrong(BRect(0, 0, 19, 19), B_CMAP8);
  BNode folder(temp.file("folder").c_str());
  EXPECT_EQ(BNodeInfo(&folder).GetTrackerIcon(&wrong, B_LARGE_ICON), B_BAD_VALUE);
  EXPECT_EQ(
      interface_kit::WritePng(testsupport::besideProgram("storage_icons.png").c_str(), &sheet),
      B_OK);
}

TEST(FileIcons, AVolumeDrawsItsPictureOnlyWhileItIsMounted) {
  testsupport::TempDir temp;
  // Declared after the temporary folder, so it is destroyed before the folder is.
  platform::ScopedStorageSandbox sandbox{temp.path()};
  ASSERT_EQ(mkdir(temp.file("usb").c_str(), 0755), 0);
  platform::FakeVolume fake;
  fake.folder = temp.file("usb");
  fake.name = "Stick";
  int32 device = platform::add_fake_volume(fake);
  ASSERT_GE(device, 0);
  BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8), expected(BRect(0, 0, 15, 15), B_CMAP8);
  ASSERT_EQ(platform::draw_icon(platform::kVolumeIcon, false, &expected, B_MINI_ICON), B_OK);
  EXPECT_EQ(BVolume(device).GetIcon(&icon, B_MINI_ICON), B_OK);
  // Both bitmaps have the same bounds and colour space, so their buffers can be compared whole.
  EXPECT_EQ(memcmp(icon.Bits(), expected.Bits(), (size_t)icon.BitsLength()), 0);
  EXPECT_EQ(BVolume(device).GetIcon(&icon, B_LARGE_ICON), B_BAD_VALUE) << "a 16 x 16 bitmap";
  platform::remove_fake_volume(device);
  // The same device number and bitmap worked above, so only the volume's removal can account for
  // the failure.
  EXPECT_EQ(BVolume(device).GetIcon(&icon, B_MINI_ICON), B_BAD_VALUE);
}

}  // namespace
