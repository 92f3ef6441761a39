// Slivant's image view: rulers, guides and their markers, selecting and
// dragging guides, dropped images, and the cut into pieces with its page.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <Alert.h>
#include <AppDefs.h>
#include <Bitmap.h>
#include <BitmapStream.h>
#include <Entry.h>
#include <File.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <NodeInfo.h>
#include <Path.h>
#include <SafeSave.h>
#include <TranslatorRoster.h>
#include <Window.h>

#include "Slivant.h"

// Shows an image beneath two ruler bands, lets the user move column and row guides over it, and on
// a save request writes the pieces between the guides and an HTML page that lays them out. Guides
// are kept in image pixels and drawn at g + 15 in the view, so the mouse code subtracts 15.
// Messages and the mouse change the guide lists, the selected indexes and the image, and then
// invalidate the view for Draw. A save reads the request into fields first, derives the cut
// positions, and hands the same lists to the cutting and to the page so that their names agree.
const rgb_color WhiteGrey = {155, 155, 155, 0};
const rgb_color LightGrey = {248, 248, 248, 0};
const rgb_color MediumGrey = {116, 116, 116, 0};
const rgb_color DarkGrey = {152, 152, 152, 0};
const rgb_color BlackGrey = {0, 0, 0, 0};

namespace {

const rgb_color kCornerFrame = {100, 100, 100, 255};
const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kSelectedMarker = {140, 160, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kRed = {255, 0, 0, 255};
const pattern kGuidePattern = {{0xC7, 0x8F, 0x1F, 0x3E, 0x7C, 0xF8, 0xF1, 0xE3}};

// The page's author credit.
const char kCredit[] = "the Slivant authors";

// Go() without an invoker waits for the button, and the alert deletes itself afterwards, so
// nothing is leaked here.
void Alert(const char* text, const char* button) { (new BAlert("", text, button))->Go(); }

// CutImage copies four bytes a pixel, so it asks this before it touches the pixels. A null bitmap
// gives false.
bool Is32Bit(const BBitmap* bitmap) {
  return bitmap != nullptr && bitmap->IsValid() &&
         (bitmap->ColorSpace() == B_RGB32 || bitmap->ColorSpace() == B_RGBA32);
}

// The guides a cut uses: ascending, each once, every one inside the image
// and before its last column (or row), then that edge. Duplicate guides
// and guides on or beyond the edge would give pieces of no width.
std::vector<int32> CutGuides(const std::vector<int32>& guides, int32 edge) {
  // With edge 99 the guides 60, 20, 60, 99, 100 become 20, 60, 99: both 99 and 100 fail g < edge,
  // and 99 returns once as the edge itself.
  std::vector<int32> cut;
  for (int32 g : guides)
    if (g >= 0 && g < edge) cut.push_back(g);
  // std::unique only drops equal neighbours, so the sort has to come first.
  std::sort(cut.begin(), cut.end());
  cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
  // The kept guides are all below the edge, so the list stays ascending. Without any guide the
  // edge stands alone, which makes one piece of the whole image.
  cut.push_back(edge);
  return cut;
}

// The list is taken by value: adding the edge and sorting change only this copy. Unlike CutGuides
// it keeps duplicates and guides beyond the edge in the printout.
void PrintGuides(const char* title, std::vector<int32> guides, int32 edge) {
  guides.push_back(edge);
  std::sort(guides.begin(), guides.end());
  printf("%s", title);
  for (int32 g : guides) printf("%i ", int(g));
  printf("\n");
}

}  // namespace

// The braces give each list one guide at 50, not fifty guides. B_FRAME_EVENTS is what makes
// FrameResized get called.
ImageView::ImageView(BRect frame, bool embedded)
    : BView(frame, "ImageView", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS),
      fEmbedded(embedded),
      fColumns{50},
      fRows{50} {
  // The background is not erased before drawing, which avoids flicker, but Draw must then paint
  // the whole view itself.
  SetViewColor(B_TRANSPARENT_COLOR);
}

ImageView::~ImageView() { delete fImage; }

void ImageView::SetBitmap(const BBitmap* bitmap) {
  if (bitmap == nullptr) return;
  BWindow* window = Window();
  // The window's thread draws from fImage, so the swap happens under the window's lock. If the
  // lock can't be had, the old image stays.
  if (window != nullptr && !window->Lock()) return;
  delete fImage;
  fImage = new BBitmap(bitmap, false, false);
  Invalidate();
  if (window != nullptr) window->Unlock();
}

void ImageView::MessageReceived(BMessage* message) {
  switch (message->what) {
    case SLIVANT_NEW_COLUMN:
      // Appending keeps the index of a selected guide valid; inserting the new guide at the front
      // would shift it.
      fColumns.push_back(0);
      Invalidate();
      break;
    case SLIVANT_NEW_ROW:
      fRows.push_back(0);
      Invalidate();
      break;
    case SLIVANT_DELETE_SELECTED:
      // A column and a row can be selected together, and then one request removes both. An index
      // of -1 means none.
      if (fSelectedColumn >= 0 && fSelectedColumn < int32(fColumns.size()))
        fColumns.erase(fColumns.begin() + fSelectedColumn);
      if (fSelectedRow >= 0 && fSelectedRow < int32(fRows.size()))
        fRows.erase(fRows.begin() + fSelectedRow);
      // After the erase the old index would name the following guide, and a second delete would
      // remove that one too.
      fSelectedColumn = -1;
      fSelectedRow = -1;
      Invalidate();
      break;
    case B_SIMPLE_DATA:
      _Drop(message);
      break;
    case SLIVANT_SAVE_IMAGE:
      _Save(message);
      break;
    default:
      BView::MessageReceived(message);
  }
}

void ImageView::_Drop(BMessage* message) {
  entry_ref ref;
  BPath path;
  BEntry entry;
  // Only the first reference is used, and a link is followed to its target. Anything that doesn't
  // lead to a file goes to the base class.
  if (message->FindRef("refs", 0, &ref) != B_OK || entry.SetTo(&ref, true) != B_OK ||
      !entry.IsFile() || entry.GetPath(&path) != B_OK || path.Path() == nullptr) {
    BView::MessageReceived(message);
    return;
  }
  // The new image is loaded before the old one is deleted, so a file that can't be read leaves the
  // current image in place. The guides are kept in either case.
  BBitmap* loaded = BTranslationUtils::GetBitmapFile(path.Path());
  if (loaded == nullptr) {
    Alert("Not a valid Image File", "Oops");
    return;
  }
  delete fImage;
  fImage = new BBitmap(loaded, false, false);
  delete loaded;
  Invalidate();
}

// Drawing.

void ImageView::_DrawMarker(float g, bool column, bool selected) {
  // Points given for a column marker; a row marker swaps x and y.
  auto P = [column](float x, float y) { return column ? BPoint(x, y) : BPoint(y, x); };
  if (selected) {
    SetHighColor(kSelectedMarker);
    // The triangle (g + 20, 5), (g + 15, 13), (g + 10, 5), row by row.
    for (int32 d = 0; d <= 8; d++) {
      // The half width shrinks from 5 to 0: for d = 0 the line runs from g + 10 to g + 20, for d =
      // 4 from g + 12.5 to g + 17.5, and for d = 8 it is the tip at g + 15.
      const float half = 5.0f * (8 - d) / 8;
      StrokeLine(P(g + 15 - half, 5 + d), P(g + 15 + half, 5 + d));
    }
  }
  // The outline comes after the fill so that its edges stay visible on a selected marker.
  SetHighColor(BlackGrey);
  StrokeLine(P(g + 20, 5), P(g + 15, 13));
  SetHighColor(MediumGrey);
  StrokeLine(P(g + 10, 5), P(g + 15, 13));
  StrokeLine(P(g + 10, 5), P(g + 20, 5));
  SetHighColor(LightGrey);
  StrokeLine(P(g + 12, 6), P(g + 15, 12));
  StrokeLine(P(g + 12, 6), P(g + 18, 6));
}

// The update rectangle is ignored and the whole view is painted, back to front: rulers, markers,
// image, then guides.
void ImageView::Draw(BRect) {
  const BRect bounds = Bounds();
  const rgb_color menu = ui_color(B_MENU_BACKGROUND_COLOR);

  // The corner.
  SetHighColor(kCornerFrame);
  StrokeRect(BRect(0, 0, 14, 14));
  SetHighColor(kWhite);
  StrokeLine(BPoint(1, 1), BPoint(1, 13));
  StrokeLine(BPoint(1, 1), BPoint(13, 1));
  SetHighColor(menu);
  FillRect(BRect(2, 2, 13, 13));

  // The two ruler bands, raised.
  const BRect bands[2] = {BRect(15, 0, bounds.right, 15), BRect(0, 15, 15, bounds.bottom)};
  for (const BRect& band : bands) {
    SetHighColor(menu);
    FillRect(band);
    SetHighColor(WhiteGrey);
    StrokeLine(band.LeftTop(), band.RightTop());
    StrokeLine(band.LeftTop(), band.LeftBottom());
    SetHighColor(LightGrey);
    StrokeLine(BPoint(band.left + 1, band.top + 1), BPoint(band.right - 1, band.top + 1));
    StrokeLine(BPoint(band.left + 1, band.top + 1), BPoint(band.left + 1, band.bottom - 1));
    SetHighColor(MediumGrey);
    StrokeLine(band.LeftBottom(), band.RightBottom());
    StrokeLine(band.RightTop(), band.RightBottom());
    SetHighColor(DarkGrey);
    StrokeLine(BPoint(band.left + 1, band.bottom - 1), BPoint(band.right - 1, band.bottom - 1));
    StrokeLine(BPoint(band.right - 1, band.top + 1), BPoint(band.right - 1, band.bottom - 1));
  }

  // The markers lie on the bands, whose FillRect would wipe them out if it ran later.
  for (size_t i = 0; i < fColumns.size(); i++)
    _DrawMarker(float(fColumns[i]), true, int32(i) == fSelectedColumn);
  for (size_t i = 0; i < fRows.size(); i++)
    _DrawMarker(float(fRows[i]), false, int32(i) == fSelectedRow);

  SetHighColor(kBlack);
  if (fImage != nullptr) {
    DrawBitmap(fImage, BPoint(16, 16));
    // Width() is one less than the number of pixel columns. An image 100 wide ends at 16 + 99 =
    // 115, and the black area begins at 116.
    const float right = 16 + fImage->Bounds().Width();
    const float bottom = 16 + fImage->Bounds().Height();
    if (right < bounds.right) FillRect(BRect(right + 1, 16, bounds.right, bounds.bottom));
    // This strip stops at the image's right edge because the fill before it already reaches down
    // to the bottom.
    if (bottom < bounds.bottom) FillRect(BRect(16, bottom + 1, right, bounds.bottom));
  } else {
    FillRect(BRect(16, 16, bounds.right, bounds.bottom));
  }

  // Inverting acts on the pixels already there, so the guides must follow the image. They then
  // show on light and on dark areas.
  SetDrawingMode(B_OP_INVERT);
  SetHighColor(kRed);
  for (int32 g : fColumns)
    StrokeLine(BPoint(g + 15, 16), BPoint(g + 15, bounds.bottom), kGuidePattern);
  for (int32 g : fRows) StrokeLine(BPoint(16, g + 15), BPoint(bounds.right, g + 15), kGuidePattern);
  // During a drag the position of each selected guide is written beside it. The buffer holds the
  // longest int32, 11 characters and the terminator.
  if (fDragging) {
    char text[16];
    if (fSelectedRow >= 0 && fSelectedRow < int32(fRows.size())) {
      snprintf(text, sizeof(text), "%d", int(fRows[size_t(fSelectedRow)]));
      DrawString(text, BPoint(20, fRows[size_t(fSelectedRow)] + 10));
    }
    if (fSelectedColumn >= 0 && fSelectedColumn < int32(fColumns.size())) {
      snprintf(text, sizeof(text), "%d", int(fColumns[size_t(fSelectedColumn)]));
      DrawString(text, BPoint(fColumns[size_t(fSelectedColumn)] - 10, 13));
    }
  }
  // The mode outlasts this call; left at invert, it would make the next Draw invert the rulers
  // instead of painting them.
  SetDrawingMode(B_OP_OVER);
}

// The pointer.

void ImageView::MouseDown(BPoint where) {
  BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
  // The buttons are read from the message being handled, so a call outside a mouse-down message
  // does nothing.
  if (message == nullptr || message->what != B_MOUSE_DOWN) return;
  int32 buttons = 0, modifiers = 0;
  message->FindInt32("buttons", &buttons);
  message->FindInt32("modifiers", &modifiers);
  if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0) return;
  const float x = where.x - 15, y = where.y - 15;
  fSelectedColumn = -1;
  // The reach is less than 10 on either side: a guide at 50 is taken from 41 to 59. Where several
  // are in reach, the first in the list wins.
  for (size_t i = 0; i < fColumns.size(); i++)
    if (fColumns[i] - 10 < x && x < fColumns[i] + 10) {
      fSelectedColumn = int32(i);
      break;
    }
  // Rows are searched independently of columns, so a press near a crossing selects and drags both
  // guides.
  fSelectedRow = -1;
  for (size_t i = 0; i < fRows.size(); i++)
    if (fRows[i] - 10 < y && y < fRows[i] + 10) {
      fSelectedRow = int32(i);
      break;
    }
  // Moves and the release now reach this view even when the pointer leaves it. Otherwise a release
  // outside could leave fDragging set.
  SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
  fDragging = true;
  Invalidate();
}

// The selection survives the release so that the delete button can act on it. Redrawing removes
// the position text.
void ImageView::MouseUp(BPoint) {
  fDragging = false;
  Invalidate();
}

void ImageView::MouseMoved(BPoint where, uint32, const BMessage*) {
  if (!fDragging) return;
  BRect limit = fImage != nullptr ? fImage->Bounds() : Bounds();
  // Without an image the guides may go as far as the view reaches, less the 15 pixels of the
  // ruler.
  if (fImage == nullptr) {
    limit.right -= 15;
    limit.bottom -= 15;
  }
  bool changed = false;
  if (fSelectedColumn >= 0 && fSelectedColumn < int32(fColumns.size())) {
    float x = where.x - 15;
    if (x < 0) x = 0;
    // A guide can go one past the last column: for an image 100 wide the limit is 99, and a
    // pointer at 300 gives 285, which becomes 100. CutGuides drops such a guide.
    if (x > limit.right) x = limit.right + 1;
    fColumns[size_t(fSelectedColumn)] = int32(x);
    changed = true;
  }
  if (fSelectedRow >= 0 && fSelectedRow < int32(fRows.size())) {
    float y = where.y - 15;
    if (y < 0) y = 0;
    if (y > limit.bottom) y = limit.bottom + 1;
    fRows[size_t(fSelectedRow)] = int32(y);
    changed = true;
  }
  if (changed) Invalidate();
}

void ImageView::FrameResized(float, float) { Invalidate(); }

// The cut.

int32 ImageView::GrabInfo(BMessage* message) {
  const void* data = nullptr;
  ssize_t size = 0;
  // The size must match exactly, since the memcpy below copies a whole translator_id out of the
  // message's own data.
  if (message->FindData("translator_id", B_RAW_TYPE, &data, &size) != B_OK ||
      size != ssize_t(sizeof(translator_id)))
    return -1;
  memcpy(&fTranslator, data, sizeof(fTranslator));
  int32 format;
  if (message->FindInt32("translator_format", &format) != B_OK) return -1;
  fFormat = uint32(format);
  entry_ref folder;
  if (message->FindRef("directory", &folder) != B_OK) return -1;
  fFolder = folder;
  const char* name = nullptr;
  if (message->FindString("name", &name) != B_OK) return -1;
  fBaseName = name;
  return 0;
}

void ImageView::_Save(BMessage* message) {
  printf("Prepare yourself for Image Cut Crap!\n");
  if (fImage == nullptr) {
    fflush(stdout);
    Alert("No image to cut? Whats going on here", "Oh");
    return;
  }
  const BRect bounds = fImage->Bounds();
  // IntegerWidth() is the index of the last column, not a count: 99 for an image 100 wide.
  const int32 lastColumn = int32(bounds.IntegerWidth());
  const int32 lastRow = int32(bounds.IntegerHeight());
  PrintGuides("Sorting H list:  ", fColumns, lastColumn);
  PrintGuides("Sorting V list:  ", fRows, lastRow);
  printf("Getting Info\n");
  fflush(stdout);
  // A save request without all its fields, or with a name that would
  // reach another folder, writes nothing and leaves the guides as they are.
  if (GrabInfo(message) != 0) {
    Alert("The save request is incomplete: nothing was written.", "Oh");
    return;
  }
  if (fBaseName.find('/') != std::string::npos) {
    Alert("A name may not hold a \"/\": nothing was written.", "Oh");
    return;
  }
  // The user's guides end up sorted, as the cut sorts them; the two edges
  // the cut adds are never stored among them.
  std::sort(fColumns.begin(), fColumns.end());
  std::sort(fRows.begin(), fRows.end());
  const std::vector<int32> columns = CutGuides(fColumns, lastColumn);
  const std::vector<int32> rows = CutGuides(fRows, lastRow);
  printf("Cutting the image\n");
  CutImage(columns, rows);
  printf("Makeing HTML\n");
  MakeHTML(columns, rows);
  printf("Finished Save\n");
  fflush(stdout);
  Invalidate();
}

std::string ImageView::_FolderPath(const std::string& leaf) const {
  BPath path(&fFolder);
  // A folder that can't be resolved gives an empty string instead of a path.
  if (path.Path() == nullptr) return "";
  return std::string(path.Path()) + "/" + leaf;
}

void ImageView::CutImage(const std::vector<int32>& columns, const std::vector<int32>& rows) {
  const int32 sourceRow = fImage->BytesPerRow();
  const uint8* source = static_cast<const uint8*>(fImage->Bits());
  int32 left = 0;
  for (size_t i = 0; i < columns.size(); i++) {
    int32 top = 0;
    for (size_t j = 0; j < rows.size(); j++) {
      // Both ends belong to the piece, so the next one starts at the guide + 1. Columns 50 and 99
      // give 0 to 50, 51 pixels wide, and 51 to 99, 49 wide.
      BRect rect(left, top, columns[i], rows[j]);
      rect.PrintToStream();
      BBitmap* piece = new BBitmap(BRect(0, 0, columns[i] - left, rows[j] - top), B_RGB32, true);
      if (Is32Bit(fImage)) {
        // Rows are copied one at a time because the bitmaps differ in bytes per row, and a piece
        // starts left * 4 bytes into the source row.
        for (int32 y = 0; y < piece->PixelHeight(); y++)
          memcpy(static_cast<uint8*>(piece->Bits()) + size_t(y) * piece->BytesPerRow(),
                 source + size_t(top + y) * sourceRow + size_t(left) * 4,
                 size_t(piece->PixelWidth()) * 4);
      }
      char name[64];
      snprintf(name, sizeof(name), "%zu-%zu", i, j);
      // The column index comes first, as in "web1-0" for the second column of the first row.
      // MakeHTML builds the same names, so the two must change together.
      SaveImages((fBaseName + name).c_str(), piece);
      delete piece;
      top = rows[j] + 1;
    }
    left = columns[i] + 1;
  }
}

void ImageView::SaveImages(const char* name, BBitmap* piece) {
  const std::string path = _FolderPath(name);
  // A piece replaces a file of its name whole or not at all.
  SafeSave save(path.c_str());
  const bool opened = save.InitCheck() == B_OK;
  if (!opened) Alert("InitCheck fail", "error");
  if (piece == nullptr) {
    Alert("bmaps NULL", "error");
    return;
  }
  BBitmapStream stream(piece);
  // The translation goes to memory first, so a failed one writes no partial data to the file.
  BMallocIO out;
  const status_t status =
      BTranslatorRoster::Default()->Translate(fTranslator, &stream, nullptr, &out, fFormat);
  if (status == B_NO_INIT)
    Alert("Not initialiszed!!", "Ouch");
  else if (status == B_NO_TRANSLATOR)
    Alert("No Translator found", "What");
  else if (status == B_BAD_VALUE)
    Alert("I/O error", "Not good");
  if (status == B_OK) save.Write(out.Buffer(), out.BufferLength());
  BBitmap* detached = nullptr;
  // The stream owns the bitmap and would delete it in its destructor. Detaching hands it back,
  // because CutImage deletes the piece itself.
  stream.DetachBitmap(&detached);
  if (!opened || status != B_OK) return;
  if (save.Commit() != B_OK) {
    Alert(("Could not write " + path + ".").c_str(), "Oh");
    return;
  }
  BNode node(path.c_str());
  BNodeInfo info(&node);
  // The general type is a fallback that a successful guess from the file replaces. Both are set
  // after the commit, on the file under its final name.
  info.SetType("image");
  const std::string guessed = platform::sniff_mime_type(path.c_str());
  if (!guessed.empty()) info.SetType(guessed.c_str());
}

void ImageView::MakeHTML(const std::vector<int32>& columns, const std::vector<int32>& rows) {
  const std::string& name = fBaseName;
  const BRect bounds = fImage->Bounds();
  const std::string W = std::to_string(unsigned(bounds.right - bounds.left));
  const std::string H = std::to_string(unsigned(bounds.bottom - bounds.top));
  std::string page;
  if (!fEmbedded) {
    page += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n\n";
    page += "<html>\n<head>\n   <title>" + name + "</title>\n";
    page += "   <meta name=\"Generator\" content=\"Slivant1.6 (Korvane Plugin) by ";
    page += kCredit;
    page += "\">\n";
    page += "</head>\n";
    page += "<body bgcolor=\"#000000\" text=\"#ffffff\">\n<br>\n<br>\n<center>\n";
  }
  page += "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"" + W + "\" height=\"" +
          H + "\">\n";
  // A table is written row by row, so rows form the outer loop here, while CutImage goes by
  // columns. The names still put the column first.
  for (size_t j = 0; j < rows.size(); j++) {
    page += "   <tr>\n";
    for (size_t i = 0; i < columns.size(); i++)
      page += "      <td><img src=\"" + name + std::to_string(i) + "-" + std::to_string(j) +
              "\" border=\"0\"></td>\n";
    page += "   </tr>\n";
  }
  page += "</table>\n";
  if (!fEmbedded) page += "</center>\n</body>\n</html>\n";
  page += "\n<!--\n";
  page += "<img src=\"" + name + "\" usemap=\"#" + name + "\" border=\"0\" align=\"middle\">";
  page += "-->\n";
  page += "\n\n<map name=\"" + name + "\">\n";
  for (size_t j = 0; j < rows.size(); j++) {
    // The first area has no guide before it and starts at 0. Columns 50 and 99 give the x ranges 0
    // to 50 and 50 to 99.
    const int32 y1 = j == 0 ? 0 : rows[j - 1];
    for (size_t i = 0; i < columns.size(); i++) {
      const int32 x1 = i == 0 ? 0 : columns[i - 1];
      page += "<area shape=\"rect\" href=\"\" coords=\"" + std::to_string(x1) + ", " +
              std::to_string(y1) + ", " + std::to_string(columns[i]) + ", " +
              std::to_string(rows[j]) + ", \">\n";
    }
  }
  page += "</map>\n";
  if (fEmbedded) return;
  const std::string path = _FolderPath(name + ".html");
  if (safe_save_file(path.c_str(), page.data(), page.size()) != B_OK) {
    Alert(("Could not write " + path + ".").c_str(), "Oh");
    return;
  }
  BNode node(path.c_str());
  BNodeInfo(&node).SetType("text/html");
}
