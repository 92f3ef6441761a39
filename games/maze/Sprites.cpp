// Sheet reading, sequence cutting and animation-script loading.
#include "Sprites.h"

#include "Fatal.h"

#include <NodeInfo.h>
#include <RegularFile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Turns sheet files into 8-bit bitmaps, cuts those into frame sequences, and parses animation
// scripts whose frame numbers are checked against the same sequence table. The folder kept here
// has to be set before scripts or sheets relative to it are loaded, because their paths are built
// from it. A grabber first holds raw pixels and then a bitmap, and LoadFrames cuts from that
// bitmap, so CreateBitmap must run in between. The finished frames and scripts are copies that do
// not depend on the file data.
char sAppFolder[1024] = "";

// Sheets larger than this on either side are refused as corrupt.
const int32 kMaxSheetSide = 8192;
// The largest sheet file: the header and the pixels of the largest sheet
// (its rows need no padding).
const off_t kMaxSheetBytes = 16 + (off_t)kMaxSheetSide * kMaxSheetSide;

// Each byte is widened before its shift, so a high top byte never lands in a signed int's sign
// bit.
uint32 be32(const uint8* p) {
  return (uint32)p[0] << 24 | (uint32)p[1] << 16 | (uint32)p[2] << 8 | p[3];
}
// The cast makes the value signed: bytes FF FF read as -1, the frame number that draws nothing.
int16 be16(const uint8* p) { return (int16)(p[0] << 8 | p[1]); }
float beFloat(const uint8* p) {
  uint32 v = be32(p);
  float f;
  memcpy(&f, &v, 4);
  return f;
}

}  // namespace

const char* const dataMIME = "application/x-Mazlo_Deluxe-data";

// The current type is read first, so a file that already has the right one is not written to.
void StampDataType(const char* path) {
  BNode node(path);
  BNodeInfo info(&node);
  if (info.InitCheck() != B_OK) return;
  char type[B_MIME_TYPE_LENGTH];
  const status_t status = info.GetType(type);
  if (status == B_ENTRY_NOT_FOUND || (status == B_OK && strcmp(type, dataMIME) != 0))
    info.SetType(dataMIME);
}

namespace {

// Reads a whole regular file into a malloc'd block; false when it cannot be
// opened (`opened` false) or is no regular file or cannot be read.
bool readWholeFile(const char* path, uint8** data, size_t* size, bool* opened) {
  *data = nullptr;
  *size = 0;
  // B_BAD_TYPE counts as opened, so LoadXSheets goes on to parse an empty block and reports
  // "Cannot properly read" instead of "Cannot access".
  int fd = open_regular_file(path);
  *opened = fd >= 0 || fd == B_BAD_TYPE;
  if (fd < 0) return false;
  StampDataType(path);
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  // An empty file succeeds with null data and size 0; ParseXSheet then turns it down by its size.
  if (ok && st.st_size > 0) {
    *data = (uint8*)malloc((size_t)st.st_size);
    ok = *data != nullptr;
    while (ok && *size < (size_t)st.st_size) {
      ssize_t got = read(fd, *data + *size, (size_t)st.st_size - *size);
      if (got <= 0) break;
      *size += (size_t)got;
    }
  }
  close(fd);
  return ok;
}

// Reads exactly `size` bytes at `offset`; false on an error or an early end.
bool readAt(int fd, uint8* into, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, into + done, size - done, offset + (off_t)done);
    // An interrupted read is repeated at the same place, since done has not moved.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += (size_t)got;
  }
  return true;
}

// A sheet side from its float rectangle: whole, from 0, within bounds.
bool sheetSide(float low, float high, int32* side) {
  if (!std::isfinite(low) || !std::isfinite(high) || low != 0.0f) return false;
  // high is the last pixel's coordinate, so 8191 gives the largest side, 8192, and 8192 is
  // refused. The range test also keeps the later cast to int32 from overflowing.
  if (high < 0.0f || high >= (float)kMaxSheetSide || high != std::floor(high)) return false;
  *side = (int32)high + 1;
  return true;
}

}  // namespace

bool SetAppFolder(const char* folder) {
  // A folder cut short is another folder: it is refused, never used.
  const bool fits = snprintf(sAppFolder, sizeof sAppFolder, "%s", folder) < (int)sizeof sAppFolder;
  // snprintf has already stored the shortened path, so it must be wiped.
  if (!fits) sAppFolder[0] = '\0';
  return fits;
}
const char* AppFolder() { return sAppFolder; }

BitmapGrabber::BitmapGrabber(const char* name, bool inAppFolder)
    : fFileRect(), fBuffer(nullptr), fCount(0), fBitmapRect(), fBitmap(nullptr) {
  char path[2048];
  snprintf(path, sizeof path, "%s%s", inAppFolder ? sAppFolder : "", name);
  const int fd = open_regular_file(path);
  if (fd < 0) {
    // While this constructor runs, typeid(*this) is BitmapGrabber even if a derived object is
    // being built.
    DisplayFatalError("%s $ Cannot open target file '%s'.", TypeName(typeid(*this)), path);
    return;
  }
  StampDataType(path);
  Read(fd);
  close(fd);
}

BitmapGrabber::BitmapGrabber(const uint8* data, size_t size)
    : fFileRect(), fBuffer(nullptr), fCount(0), fBitmapRect(), fBitmap(nullptr) {
  Parse(data, size);
}

BitmapGrabber::~BitmapGrabber() {
  DisposeBuffer();
  DisposeBitmap();
}

// fBuffer is set only at the very end, so each early return frees the local block itself and
// leaves the loader without data.
void BitmapGrabber::Read(int fd) {
  const char* type = TypeName(typeid(*this));
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 1) {
    DisplayFatalError("%s $ Cannot inspect target file length.", type);
    return;
  }
  // A file larger than the largest sheet is never read into memory.
  uint8* buffer = st.st_size <= kMaxSheetBytes ? (uint8*)malloc((size_t)st.st_size) : nullptr;
  // Null means either that malloc failed or that the file was over the size limit; both get the
  // same report.
  if (buffer == nullptr) {
    DisplayFatalError("%s $ Cannot allocate buffer for file input.", type);
    return;
  }
  uint8 header[16];
  // The header goes into its own array so that the buffer starts with the first pixel, as
  // CreateBitmap expects.
  if (!readAt(fd, header, sizeof header, 0)) {
    free(buffer);
    DisplayFatalError("%s $ Cannot read file header.", type);
    return;
  }
  // The length the file reported must all be there: a file that delivers
  // less (cut while read, or a length it does not have) is not a sheet.
  const size_t count = (size_t)st.st_size > sizeof header ? (size_t)st.st_size - sizeof header : 0;
  if (!readAt(fd, buffer, count, sizeof header)) {
    free(buffer);
    DisplayFatalError("%s $ Cannot read file data.", type);
    return;
  }
  if (!TakeHeader(header)) {
    free(buffer);
    return;
  }
  // A sheet of no pixels keeps no buffer: nothing would release it.
  if (count == 0) {
    free(buffer);
    return;
  }
  fBuffer = buffer;
  fCount = (int32)count;
}

// The header holds four big-endian floats: left, top, right, bottom. For example 0, 0, 639, 479
// gives a sheet of 640 x 480. The rectangles change only when both sides pass.
bool BitmapGrabber::TakeHeader(const uint8* header) {
  int32 width, height;
  if (!sheetSide(beFloat(header), beFloat(header + 8), &width) ||
      !sheetSide(beFloat(header + 4), beFloat(header + 12), &height)) {
    DisplayFatalError("%s $ Cannot read file header.", TypeName(typeid(*this)));
    return false;
  }
  fFileRect = BRect(0, 0, width - 1, height - 1);
  fBitmapRect = fFileRect;
  return true;
}

void BitmapGrabber::Parse(const uint8* data, size_t size) {
  if (size < 16) {
    DisplayFatalError("%s $ Cannot read file header.", TypeName(typeid(*this)));
    return;
  }
  // The size test above keeps this subtraction from wrapping, and the limit keeps the count well
  // inside int32.
  if (size - 16 > (size_t)kMaxSheetBytes - 16) {
    DisplayFatalError("%s $ Cannot allocate buffer for file input.", TypeName(typeid(*this)));
    return;
  }
  if (!TakeHeader(data)) return;
  fCount = (int32)(size - 16);
  if (fCount == 0) return;
  fBuffer = (uint8*)malloc((size_t)fCount);
  if (fBuffer == nullptr) {
    fCount = 0;
    DisplayFatalError("%s $ Cannot allocate buffer for file input.", TypeName(typeid(*this)));
    return;
  }
  memcpy(fBuffer, data + 16, (size_t)fCount);
}

// fCount keeps its old value here; the null pointer alone makes HasData false and a second call
// harmless.
bool BitmapGrabber::DisposeBuffer() {
  if (fBuffer == nullptr || fCount == 0) return false;
  free(fBuffer);
  fBuffer = nullptr;
  return true;
}

void BitmapGrabber::DisposeBitmap() {
  delete fBitmap;
  fBitmap = nullptr;
}

// The new bitmap is complete before the old one is deleted, so a failed call leaves the previous
// bitmap in place. Once the buffer has been disposed of, further calls return null, though
// Bitmap() still gives the existing one.
BBitmap* BitmapGrabber::CreateBitmap(bool disposeBuffer) {
  if (!HasData()) return nullptr;
  BBitmap* bitmap = new (std::nothrow) BBitmap(fBitmapRect, B_CMAP8);
  // Surplus bytes after the last row are accepted and ignored; only too few are refused.
  if (bitmap == nullptr || !bitmap->IsValid() || fCount < bitmap->BitsLength()) {
    delete bitmap;
    return nullptr;
  }
  // This is one block copy, so the rows in the file must be laid out with the bitmap's own
  // BytesPerRow.
  memcpy(bitmap->Bits(), fBuffer, (size_t)bitmap->BitsLength());
  DisposeBitmap();
  fBitmap = bitmap;
  if (disposeBuffer) DisposeBuffer();
  return fBitmap;
}

// The trailing () sets every frame pointer to null. GrabSequence relies on this when it deletes a
// sequence that is only partly filled. A negative count becomes 0.
FrameSequence::FrameSequence(int width, int height, int count, int id)
    : fFrames(new BBitmap*[count > 0 ? count : 0]()),
      fWidth(width),
      fHeight(height),
      fCount(count > 0 ? count : 0),
      fId(id) {}

FrameSequence::~FrameSequence() {
  for (int i = 0; i < fCount; i++) delete fFrames[i];
  delete[] fFrames;
}

const BBitmap* FrameSequence::GetBitImage(int index) const {
  return (index >= 0 && index < fCount) ? fFrames[index] : nullptr;
}

void FrameSequence::BlastSequence(BView* view, int& x, int& y) const {
  if (view == nullptr || !view->LockLooper()) return;
  const float right = view->Bounds().right;
  for (int i = 0; i < fCount; i++) {
    // A missing frame draws nothing but still takes up its place, because the cursor moves on
    // regardless.
    if (fFrames[i] != nullptr) view->DrawBitmap(fFrames[i], BPoint(x, y));
    x += fWidth;
    if (x >= right) {
      x = 0;
      y += fHeight;
    }
  }
  view->Sync();
  view->UnlockLooper();
}

// The pixels are copied, so the sequence outlives the sheet; the caller owns it. The cursor is
// left after the last frame, where the next call carries on.
FrameSequence* GrabSequence(BitmapGrabber& grabber, int id, int count, int width, int height,
                            int& x, int& y, bool transparent) {
  const BBitmap* sheet = grabber.Bitmap();
  if (sheet == nullptr || sheet->Bits() == nullptr || width <= 0 || height <= 0) return nullptr;
  const int32 sheetWidth = sheet->PixelWidth();
  const int32 sheetHeight = sheet->PixelHeight();
  const int32 stride = sheet->BytesPerRow();
  const uint8* bits = (const uint8*)sheet->Bits();
  FrameSequence* seq = new FrameSequence(width, height, count, id);
  for (int i = 0; i < seq->fCount; i++) {
    // The test runs before each frame, so no pixel outside the sheet is read. Subtracting the
    // frame size, rather than adding it to x or y, avoids overflow with a large cursor.
    if (x < 0 || y < 0 || x > sheetWidth - width || y > sheetHeight - height) {
      delete seq;
      DisplayFatalError("%s $ Sheet too small for sequence %d.", TypeName(typeid(grabber)), id);
      return nullptr;
    }
    BBitmap* frame = new BBitmap(BRect(0, 0, width - 1, height - 1), B_CMAP8);
    uint8* to = (uint8*)frame->Bits();
    for (int row = 0; row < height; row++) {
      // Sheet and frame have different row lengths in bytes, so each side steps by its own
      // BytesPerRow.
      const uint8* from = bits + (size_t)(y + row) * stride + x;
      uint8* line = to + (size_t)row * frame->BytesPerRow();
      for (int col = 0; col < width; col++) {
        uint8 v = from[col];
        line[col] = (transparent && (v == 255 || v == 63)) ? (uint8)B_TRANSPARENT_8_BIT : v;
      }
    }
    seq->fFrames[i] = frame;
    x += width;
    // The limit is the last column, not the width. On a sheet 217 wide, 18 frames of 12 end at x =
    // 216, which wraps and leaves the last column unused.
    if (x >= sheetWidth - 1) {
      x = 0;
      y += height;
    }
  }
  return seq;
}

// The order matters twice: the cuts follow each other on the sheet, so a changed count or position
// shifts all later ones, and SequenceLength and the enum constants refer to entries by index.
const SequenceInfo kSequences[kSequenceCount] = {
    {"RedGhost", 1000, 18, 0, 0, true},   {"BlueGhost", 1100, 18, 0, 0, true},
    {"GreenGhost", 1200, 18, 0, 0, true}, {"PurpleGhost", 1300, 18, 0, 0, true},
    {"Fruit1", 10000, 12, 0, 0, true},    {"Fruit2", 11000, 12, 0, 0, true},
    {"Fruit3", 12000, 12, 0, 0, true},    {"Fruit4", 13000, 12, 0, 0, true},
    {"Points", 128, 8, 0, 0, true},       {"Eyes", 2000, 58, 0, 0, true},
    {"Pelk", 3000, 57, 0, 0, true},       {"Pieces", 4000, 80, 0, 0, true},
    {"LCD", 5000, 11, 12, 19, false},
};

// One cursor runs through all the sequences. Old pointers in the set are overwritten without a
// delete, so a filled set must go through FreeFrames first.
bool LoadFrames(BitmapGrabber& grabber, int16 sprSide, FrameSet* set) {
  int x = 0, y = 0;
  bool ok = true;
  for (int i = 0; i < kSequenceCount; i++) {
    const SequenceInfo& info = kSequences[i];
    set->seq[i] = nullptr;
    // After a failure the loop still runs on to null the remaining slots; otherwise FreeFrames
    // would delete uninitialised pointers.
    if (!ok) continue;
    set->seq[i] = GrabSequence(grabber, info.id, info.count, info.width ? info.width : sprSide,
                               info.height ? info.height : sprSide, x, y, info.transparent);
    ok = set->seq[i] != nullptr;
  }
  grabber.DisposeBitmap();
  if (!ok) FreeFrames(set);
  return ok;
}

void FreeFrames(FrameSet* set) {
  for (FrameSequence*& seq : set->seq) {
    delete seq;
    seq = nullptr;
  }
}

// Only 'ghsb' and 'frub' choose by id: 'ghsb' with 1200 gives 18, with 10000 it gives -1. The
// other kinds have a single sequence and ignore the id.
int32 SequenceLength(uint32 kind, int32 id) {
  auto byId = [](int32 id, int first, int last) -> int32 {
    for (int i = first; i <= last; i++)
      if (kSequences[i].id == id) return kSequences[i].count;
    return -1;
  };
  switch (kind) {
    case 'ghsb':
      return byId(id, 0, 3);
    case 'frub':
      return byId(id, 4, 7);
    case 'pntb':
      return kSequences[8].count;
    case 'eyeb':
      return kSequences[9].count;
    case 'pelk':
      return kSequences[10].count;
    default:
      return -1;
  }
}

// Fields are read one at a time at fixed offsets, because the file packs overlayId at byte 14,
// where the struct's alignment would not put it. The frame pairs start at byte 28, four bytes
// each.
XSheet* ParseXSheet(const uint8* data, size_t size) {
  if (size < 28) return nullptr;
  int16 fps = be16(data + 24);
  int16 count = be16(data + 26);
  // A count of 10 needs 68 bytes; anything beyond that is ignored. The sign is tested before the
  // cast, which would turn a negative count into a huge size.
  if (fps <= 0 || count < 0 || size < 28 + 4 * (size_t)count) return nullptr;
  uint32 mainKind = be32(data), overlayKind = be32(data + 4);
  int32 mainId = (int32)be32(data + 8), overlayId = (int32)be32(data + 14);
  int32 mainLength = SequenceLength(mainKind, mainId);
  int32 overlayLength = overlayKind == 0 ? 0 : SequenceLength(overlayKind, overlayId);
  if (mainLength < 0 || overlayLength < 0) return nullptr;
  // XSheet already contains one pair, so a count of 3 adds room for two more.
  size_t bytes = sizeof(XSheet) + sizeof(XSheetPair) * (count > 0 ? count - 1 : 0);
  XSheet* sheet = (XSheet*)calloc(1, bytes);
  if (sheet == nullptr) return nullptr;
  sheet->mainKind = mainKind;
  sheet->overlayKind = overlayKind;
  sheet->mainId = mainId;
  sheet->unused1 = be16(data + 12);
  sheet->overlayId = overlayId;
  for (int i = 0; i < 3; i++) sheet->unused2[i] = be16(data + 18 + 2 * i);
  sheet->fps = fps;
  sheet->count = count;
  for (int i = 0; i < count; i++) {
    XSheetPair& pair = sheet->pairs[i];
    pair.main = be16(data + 28 + 4 * i);
    pair.overlay = be16(data + 30 + 4 * i);
    bool mainBad = pair.main < -1 || pair.main >= mainLength;
    // Without an overlay kind the overlay numbers are stored unchecked, so code using them must
    // look at overlayKind first.
    bool overlayBad = overlayKind != 0 && (pair.overlay < -1 || pair.overlay >= overlayLength);
    if (mainBad || overlayBad) {
      free(sheet);
      return nullptr;
    }
  }
  return sheet;
}

void FreeXSheet(XSheet* sheet) { free(sheet); }

// Entry 0 comes from "XSheet 128" and entry 73 from "XSheet 201". On a file that cannot be opened,
// its entry and the later ones are left untouched, so the table should start out null if it is to
// be freed after a failure.
bool LoadXSheets(const char* reporter, XSheet* table[kXSheetCount]) {
  for (int i = 0; i < kXSheetCount; i++) {
    char path[2048];
    snprintf(path, sizeof path, "%sPelk Anim/XSheet %d", sAppFolder, i + kXSheetFirst);
    uint8* data;
    size_t size;
    bool opened;
    if (!readWholeFile(path, &data, &size, &opened) && !opened) {
      DisplayFatalError("%s $ Cannot access '%s'.", reporter, path);
      return false;
    }
    table[i] = ParseXSheet(data, size);
    // The parsed script holds its own copy, so the file block can go before the result is checked;
    // free also accepts the null of an empty file.
    free(data);
    if (table[i] == nullptr) {
      DisplayFatalError("%s $ Cannot properly read '%s'.", reporter, path);
      return false;
    }
  }
  return true;
}
