// Reading the data archive "vrlx.dat"; reading and writing "setup.dat";
// the high-score table.
#include "VrlxFiles.h"

#include "Depack.h"
#include "QVAlert.h"

#include <Errors.h>
#include <FindDirectory.h>
#include <Path.h>
#include <RegularFile.h>
#include <SafeSave.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// Reads pictures, shapes, music and samples from a numbered archive, and keeps the settings and
// high scores in a small binary file. vrlx_init must load the offset table before an entry can be
// opened; one entry is open at a time, as a descriptor or as a stream. The vrlx_ functions return
// failures, while the v_ functions show an alert and end the program. Settings live in globals
// that packFields lists in file order, and loading and saving both walk that list.
const char* const kArchiveName = "vrlx.dat";
const char* const kSetupName = "setup.dat";

int32 seek_table[kVrlxMaxEntries];
int32 v_entries = 0;
int v_file = -1;
FILE* v_file_fp = nullptr;
int32 vfile_seek_base = 0;

namespace {

std::string gArchivePath = kArchiveName;
int64 gArchiveSize = 0;
int64 gEntryEnd = 0;  // the end of the open entry (the next offset or EOF)
uint8 gWork[kVrlxWorkBuffer];

// Indexed by sample number: sample 0 is archive entry 15 and sample 6 is entry 19.
const int32 kSampleEntries[kSampleCount] = {15, 16, 23, 24, 25, 26, 19, 20, 21, 22, 17, 18};

// The shifts are unsigned so that a top byte of 128 or more cannot overflow a signed int. The
// bytes 0x44 0xAC 0 0 give 44100.
int32 littleInt(const uint8* p) {
  return (int32)((uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16 | (uint32)p[3] << 24);
}

void putLittle(uint8* p, int32 value) {
  for (int i = 0; i < 4; i++) p[i] = (uint8)((uint32)value >> (8 * i));
}

// Reads exactly count bytes, retrying interrupted and partial reads.
bool readAll(int descriptor, void* buffer, size_t count) {
  uint8* p = (uint8*)buffer;
  while (count > 0) {
    ssize_t got = read(descriptor, p, count);
    if (got < 0 && errno == EINTR) continue;
    // The end of the file before count bytes is a failure, just like a read error.
    if (got <= 0) return false;
    p += got;
    count -= (size_t)got;
  }
  return true;
}

// An entry's end: the smallest offset above its own, or the file's end.
int64 entryEnd(int32 entry) {
  int64 end = gArchiveSize;
  // The whole table is searched because offsets need not rise with the entry number. With offsets
  // 300, 100 and 200, entry 1 ends at 200 and entry 0 at the end of the file. Entries sharing an
  // offset get the same end.
  for (int32 i = 0; i < v_entries; i++) {
    if (seek_table[i] > seek_table[entry] && seek_table[i] < end) end = seek_table[i];
  }
  return end;
}

}  // namespace

int32 sample_entry(int32 number) {
  return number >= 0 && number < kSampleCount ? kSampleEntries[number] : -1;
}

void vrlx_close() {
  if (v_file >= 0) close(v_file);
  v_file = -1;
  // fclose also closes the descriptor under the stream. At most one of v_file and v_file_fp is in
  // use, as both open functions start by calling this.
  if (v_file_fp != nullptr) fclose(v_file_fp);
  v_file_fp = nullptr;
}

int vrlx_init(const char* path) {
  vrlx_close();
  // Stays 0 until the whole table has been checked, so that after a failed start each open is
  // refused.
  v_entries = 0;
  gArchivePath = path;
  int descriptor = open_regular_file(path);
  if (descriptor < 0) return -1;
  struct stat info;
  uint8 head[4 + 4 * kVrlxMaxEntries];
  bool ok = fstat(descriptor, &info) == 0 && readAll(descriptor, head, 4);
  int32 count = ok ? littleInt(head) : 0;
  ok = ok && count >= 1 && count <= kVrlxMaxEntries &&
       readAll(descriptor, head + 4, (size_t)count * 4);
  // close stands first in the condition so that it runs even when an earlier step failed.
  ok = close(descriptor) == 0 && ok;
  if (!ok) return -1;
  gArchiveSize = info.st_size;
  // Data begins after the count and the table: with 27 entries no offset may be below 112. An
  // offset equal to the file size passes and means an empty entry.
  const int64 tableEnd = 4 + 4 * (int64)count;
  for (int32 i = 0; i < count; i++) {
    int32 offset = littleInt(head + 4 + 4 * i);
    if (offset < tableEnd || offset > gArchiveSize) return -1;
    seek_table[i] = offset;
  }
  v_entries = count;
  return 0;
}

int vrlx_open(int32 entry) {
  vrlx_close();
  if (entry < 0 || entry >= v_entries) return -1;
  v_file = open_regular_file(gArchivePath.c_str());
  if (v_file < 0) {
    v_file = -1;
    return -1;
  }
  // The descriptor is left at the entry's first byte, so vrlx_read can follow directly.
  if (lseek(v_file, seek_table[entry], SEEK_SET) != seek_table[entry]) {
    vrlx_close();
    return -1;
  }
  vfile_seek_base = seek_table[entry];
  gEntryEnd = entryEnd(entry);
  return v_file;
}

FILE* vrlx_open_fp(int32 entry) {
  vrlx_close();
  if (entry < 0 || entry >= v_entries) return nullptr;
  const int descriptor = open_regular_file(gArchivePath.c_str());
  if (descriptor < 0) return nullptr;
  v_file_fp = fdopen(descriptor, "rb");
  if (v_file_fp == nullptr) {
    // Until fdopen succeeds the descriptor belongs to this function; afterwards fclose in
    // vrlx_close releases it.
    close(descriptor);
    return nullptr;
  }
  if (fseek(v_file_fp, seek_table[entry], SEEK_SET) != 0) {
    vrlx_close();
    return nullptr;
  }
  vfile_seek_base = seek_table[entry];
  gEntryEnd = entryEnd(entry);
  return v_file_fp;
}

int vrlx_read(void* buffer, int32 count) {
  // Works only after vrlx_open; an entry opened with vrlx_open_fp leaves v_file at -1 and is read
  // through its stream.
  if (v_file < 0 || count < 0) return -1;
  return readAll(v_file, buffer, (size_t)count) ? 0 : -1;
}

int vrlx_read_int(int32* value) {
  uint8 bytes[4];
  if (vrlx_read(bytes, 4) < 0) return -1;
  *value = littleInt(bytes);
  return 0;
}

int vrlx_seek(int32 offset) {
  // The offset counts from the start of the entry, and its end itself is allowed. The sum is made
  // in 64 bits so that a large offset cannot wrap past the test.
  if (v_file < 0 || offset < 0 || vfile_seek_base + (int64)offset > gEntryEnd) return -1;
  off_t want = (off_t)vfile_seek_base + offset;
  return lseek(v_file, want, SEEK_SET) == want ? 0 : -1;
}

int vrlx_read_packed(int32 packedLength, uint8* out, int32 length) {
  // The length usually comes from the archive, so it is checked against gWork before anything is
  // read into it. gWork is shared, so two threads must not unpack at once.
  if (packedLength < 2 || packedLength > kVrlxWorkBuffer) return -1;
  if (vrlx_read(gWork, packedLength) < 0) return -1;
  return depack_rle(gWork, packedLength, out, length) < 0 ? -1 : 0;
}

// The entry holds the palette, the packed length and the packed pixels, in that order. The
// unpacked size is not stored; it is always kPictureBytes. On failure the palette may already be
// overwritten.
int vrlx_load_picture(int32 entry, uint8 palette[kPaletteBytes], uint8 picture[kPictureBytes]) {
  int32 packed;
  if (vrlx_open(entry) < 0 || vrlx_read(palette, kPaletteBytes) < 0 || vrlx_read_int(&packed) < 0)
    return -1;
  return vrlx_read_packed(packed, picture, kPictureBytes);
}

int vrlx_load_blocks(uint8 dots[kDotTableBytes], uint8 blocks[kBlockBytes]) {
  int32 packed, unpacked;
  // Here the packed length comes before the unpacked one; the font and face entries store them the
  // other way round.
  if (vrlx_open(3) < 0 || vrlx_read(dots, kDotTableBytes) < 0 || vrlx_read_int(&packed) < 0 ||
      vrlx_read_int(&unpacked) < 0)
    return -1;
  if (unpacked < 0 || unpacked > kBlockBytes) return -1;
  return vrlx_read_packed(packed, blocks, unpacked);
}

int vrlx_load_font(int32* count, uint8 widths[kFontMaxGlyphs],
                   uint8 glyphs[kFontMaxGlyphs * kGlyphBytes]) {
  int32 glyphCount, packed, unpacked;
  if (vrlx_open(5) < 0 || vrlx_read_int(&glyphCount) < 0) return -1;
  // Checked before the widths are read, since the count decides how many bytes go into the
  // caller's array.
  if (glyphCount < 1 || glyphCount > kFontMaxGlyphs) return -1;
  if (vrlx_read(widths, glyphCount) < 0 || vrlx_read_int(&unpacked) < 0 ||
      vrlx_read_int(&packed) < 0)
    return -1;
  // The limit follows this font's own glyph count, which is at most kFontMaxGlyphs, so the result
  // fits the caller's buffer.
  if (unpacked < 0 || unpacked > glyphCount * kGlyphBytes) return -1;
  // The caller's count is written only after this succeeds, though widths and glyphs may have
  // changed by then.
  if (vrlx_read_packed(packed, glyphs, unpacked) < 0) return -1;
  *count = glyphCount;
  return 0;
}

int vrlx_load_faces(uint8 faces[kFaceBytes]) {
  int32 packed, unpacked;
  if (vrlx_open(6) < 0 || vrlx_read_int(&unpacked) < 0 || vrlx_read_int(&packed) < 0) return -1;
  if (unpacked < 0 || unpacked > kFaceBytes) return -1;
  return vrlx_read_packed(packed, faces, unpacked);
}

int vrlx_load_shapes(uint8 shapes[kShapeBytes]) {
  int32 packed;
  // Only the packed length is stored here, as in the game-over entry; the unpacked size is the
  // fixed size of the buffer.
  if (vrlx_open(7) < 0 || vrlx_read_int(&packed) < 0) return -1;
  return vrlx_read_packed(packed, shapes, kShapeBytes);
}

int vrlx_load_game_over(uint8 picture[kGameOverBytes]) {
  int32 packed;
  if (vrlx_open(8) < 0 || vrlx_read_int(&packed) < 0) return -1;
  return vrlx_read_packed(packed, picture, kGameOverBytes);
}

int vrlx_check_all() {
  // Static to keep these large buffers off the stack. The contents are thrown away; only the
  // success of the loads counts.
  static uint8 palette[kPaletteBytes], picture[kPictureBytes], dots[kDotTableBytes],
      blocks[kBlockBytes], widths[kFontMaxGlyphs], glyphs[kFontMaxGlyphs * kGlyphBytes],
      faces[kFaceBytes], shapes[kShapeBytes], gameOver[kGameOverBytes];
  int32 glyphCount;
  const int32 pictures[] = {0, 1, 2, 4};
  for (int32 entry : pictures) {
    if (vrlx_load_picture(entry, palette, picture) < 0) return -1;
  }
  if (vrlx_load_blocks(dots, blocks) < 0 || vrlx_load_font(&glyphCount, widths, glyphs) < 0 ||
      vrlx_load_faces(faces) < 0 || vrlx_load_shapes(shapes) < 0 ||
      vrlx_load_game_over(gameOver) < 0)
    return -1;
  // Music and samples are only opened, not decoded. Each open closes the entry before it, so one
  // vrlx_close after the loop is enough.
  for (int32 entry = kFirstMusicEntry; entry < kFirstSampleEntry + kSampleCount; entry++) {
    if (vrlx_open_fp(entry) == nullptr) return -1;
  }
  vrlx_close();
  return 0;
}

void display_critical_error() { QV_Alert("Error reading vrlx.dat.", "OK", nullptr, nullptr); }

void critical_file_error() {
  vrlx_close();
  display_critical_error();
  // Does not return, so callers of the v_ functions need no error checks of their own.
  exit(1);
}

void init_v_files() {
  if (vrlx_init(kArchiveName) < 0) critical_file_error();
}

int v_open(int32 entry) {
  if (vrlx_open(entry) < 0) critical_file_error();
  return v_file;
}

FILE* v_open_fp(int32 entry) {
  if (vrlx_open_fp(entry) == nullptr) critical_file_error();
  return v_file_fp;
}

int32 v_read(void* buffer, int32 count) {
  if (vrlx_read(buffer, count) < 0) critical_file_error();
  return count;
}

void v_seek(int32 offset) {
  if (vrlx_seek(offset) < 0) critical_file_error();
}

int32 safe_read(int descriptor, void* buffer, int32 count) {
  // Takes any descriptor, but a failure still shows the alert about vrlx.dat and ends the program.
  if (count < 0 || !readAll(descriptor, buffer, (size_t)count)) critical_file_error();
  return count;
}

// ---- Settings ----

int32 sound_device;
int32 mix_rate;
int32 stereo_flag;
int32 bit_16_flag;
uint8 key_struct[5];
int32 music_volume;
int32 sound_fx_volume;
int32 starting_music;
high_score high_scores[kHighScoreCount];

// Must stay in rising order: menuRate takes the first rate that is high enough, and init_sound
// uses the first and last as its limits.
const int32 kMixRates[7] = {11025, 16357, 22050, 27562, 33074, 38586, 44100};

namespace {

const uint8 kMagic[5] = {'V', 'r', 'L', 'x', 0};

struct DefaultScore {
  const char* name;
  int32 score;
  int32 lines;
};
// Highest score first, the order that insert_high_score relies on.
const DefaultScore kDefaultScores[kHighScoreCount] = {
    {"Morvy", 100000, 100}, {"Tilba", 15000, 50}, {"Fenno", 10000, 30},
    {"Oska", 6000, 20},     {"Dreb", 3000, 15},
};

int32 clampVolume(int32 volume) { return volume < 0 ? 0 : volume > 100 ? 100 : volume; }

// The first rate of the menu's list at least `rate`, the highest above all.
int32 menuRate(int32 rate) {
  // A stored 30000 becomes 33074, and 96000 falls through to 44100.
  for (int32 listed : kMixRates) {
    if (listed >= rate) return listed;
  }
  return kMixRates[6];
}

// The file's fields in order: where each global goes and how wide it is.
struct Field {
  void* value;
  int size;  // 4: int32, 1: a byte, other: raw bytes
};

// The order here is the file format: moving, adding or resizing a field changes how existing files
// are read. There are 12 fields before the table and 3 for each row, so the callers' arrays of 40
// have room for 9 rows.
int packFields(Field* fields) {
  int n = 0;
  fields[n++] = {&sound_device, 4};
  fields[n++] = {&mix_rate, 4};
  fields[n++] = {&stereo_flag, 4};
  fields[n++] = {&bit_16_flag, 4};
  for (uint8& key : key_struct) fields[n++] = {&key, 1};
  fields[n++] = {&music_volume, 4};
  fields[n++] = {&sound_fx_volume, 4};
  fields[n++] = {&starting_music, 4};
  for (high_score& entry : high_scores) {
    fields[n++] = {entry.name, kHighScoreNameBytes};
    fields[n++] = {&entry.score, 4};
    fields[n++] = {&entry.lines, 4};
  }
  return n;
}

}  // namespace

void set_default_config() {
  sound_device = 2;
  mix_rate = 44100;
  stereo_flag = 1;
  bit_16_flag = 1;
  const uint8 keys[5] = {208, 203, 205, 30, 200};
  memcpy(key_struct, keys, sizeof key_struct);
  music_volume = 100;
  sound_fx_volume = 90;
  starting_music = 0;
  for (int i = 0; i < kHighScoreCount; i++) {
    // Clears the bytes behind the name as well, because the whole name field is written to the
    // file.
    memset(&high_scores[i], 0, sizeof high_scores[i]);
    snprintf(high_scores[i].name, sizeof high_scores[i].name, "%s", kDefaultScores[i].name);
    high_scores[i].score = kDefaultScores[i].score;
    high_scores[i].lines = kDefaultScores[i].lines;
  }
}

void make_new_config() {
  set_default_config();
  save_config_file();
}

std::string setup_path() {
  BPath settings;
  if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true) != B_OK) return "";
  const std::string folder = std::string(settings.Path()) + "/Vrellix";
  // A folder that already exists is fine. An empty result means that there is no place for the
  // file, and both loading and saving test for it.
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return "";
  return folder + "/" + kSetupName;
}

namespace {

// The largest file taken for a settings file: anything longer is no
// settings file of ours and is left alone.
const size_t kSetupLimit = 4096;

// Reads the settings file at `path` into `file`: B_OK, B_ENTRY_NOT_FOUND
// when nothing is there, another status (said on stderr) when what is there
// is no regular file of at most kSetupLimit bytes.
status_t readSetup(const char* path, std::string* file) {
  // One byte more than the limit is asked for, so that 4097 bytes mark a file as too long while
  // 4096 still pass.
  status_t status = read_regular_file(path, kSetupLimit + 1, file);
  if (status == B_OK && file->size() > kSetupLimit) status = errno_to_status(EFBIG);
  if (status != B_OK && status != B_ENTRY_NOT_FOUND)
    fprintf(stderr, "Vrellix: %s is no settings file (%s); it is left alone\n", path,
            status_text(status));
  if (status != B_OK) file->clear();
  return status;
}

}  // namespace

int load_config_file() {
  const std::string path = setup_path();
  std::string file;
  status_t status = path.empty() ? B_ENTRY_NOT_FOUND : readSetup(path.c_str(), &file);
  // Earlier versions kept the file beside the program (the current folder):
  // read once, it moves to the settings folder; the old one stays.
  const bool moving =
      status == B_ENTRY_NOT_FOUND && !path.empty() && readSetup(kSetupName, &file) == B_OK;
  const uint8* bytes = reinterpret_cast<const uint8*>(file.data());
  const ssize_t got = (ssize_t)file.size();
  // The length is tested before the comparison, so an empty or very short file is not read past
  // its end. A failed read leaves file empty and lands here too. The result 1 tells the caller
  // that the defaults are in use.
  if (got < 5 || memcmp(bytes, kMagic, 5) != 0) {
    // Only a foreign regular file or none is replaced by the defaults.
    if (status == B_OK || status == B_ENTRY_NOT_FOUND)
      make_new_config();
    else
      set_default_config();
    return 1;
  }
  Field fields[40];
  const int count = packFields(fields);
  ssize_t at = 5;
  // Stops at the first field that does not fit completely. With a shorter file the remaining
  // globals keep the values they had before the call.
  for (int i = 0; i < count && at + fields[i].size <= got; i++) {
    if (fields[i].size == 4) {
      int32 value = littleInt(bytes + at);
      memcpy(fields[i].value, &value, 4);
    } else {
      memcpy(fields[i].value, bytes + at, (size_t)fields[i].size);
    }
    at += fields[i].size;
  }
  // Names are copied as raw bytes and may fill the field without a terminator.
  for (high_score& entry : high_scores) entry.name[kHighScoreNameBytes - 1] = '\0';
  // The unsigned remainder lies in 0..5 even for a negative value: -1 becomes 4294967295, which
  // leaves 3.
  starting_music = (int32)((uint32)starting_music % 6);
  music_volume = clampVolume(music_volume);
  sound_fx_volume = clampVolume(sound_fx_volume);
  mix_rate = menuRate(mix_rate);
  // Saved after the corrections above, so the new file holds values within their ranges.
  if (moving) save_config_file();
  return 0;
}

bool save_config_file() {
  // kSetupFileSize must equal the 5 magic bytes plus the sizes of the listed fields: 38 bytes
  // before the table, then kHighScoreNameBytes + 8 for each row. A larger sum would write past
  // this array, and a smaller one would put unset bytes into the file.
  uint8 bytes[kSetupFileSize];
  memcpy(bytes, kMagic, 5);
  Field fields[40];
  const int count = packFields(fields);
  int at = 5;
  for (int i = 0; i < count; i++) {
    if (fields[i].size == 4) {
      int32 value;
      // Copied through memcpy because the list holds untyped pointers; putLittle then fixes the
      // byte order whatever the processor's is.
      memcpy(&value, fields[i].value, 4);
      putLittle(bytes + at, value);
    } else {
      memcpy(bytes + at, fields[i].value, (size_t)fields[i].size);
    }
    at += fields[i].size;
  }
  const std::string path = setup_path();
  return !path.empty() && safe_save_file(path.c_str(), bytes, sizeof bytes, 0644) == B_OK;
}

int insert_high_score(int32 score, int32 lines) {
  int place = 0;
  while (place < kHighScoreCount && high_scores[place].score >= score) place++;
  // An equal score ranks below the one already there. Against the default table, 10000 passes
  // 100000, 15000 and 10000 and takes place 3; a score not above the last row returns -1 and
  // changes nothing.
  if (place == kHighScoreCount) return -1;
  // The rows overlap, hence memmove. In a table of 5, place 3 moves one row down and the old last
  // row is lost; the last place moves none.
  memmove(&high_scores[place + 1], &high_scores[place],
          sizeof(high_score) * (size_t)(kHighScoreCount - 1 - place));
  // The name starts out empty for the caller to fill in at the returned place. Nothing is written
  // to disk here, so save_config_file must follow to keep the entry.
  memset(&high_scores[place], 0, sizeof high_scores[place]);
  high_scores[place].score = score;
  high_scores[place].lines = lines;
  return place;
}
