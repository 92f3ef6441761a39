// The game's two files: the read-only data archive "vrlx.dat" and the
// settings file "setup.dat" with the high-score table.
//
// Archive: a little-endian entry count N (1..32), N absolute entry offsets,
// then the entries. Two layers read it:
// - the checked calls (vrlx_*) return -1 on any failure (no file, a short
//   read, an offset or entry number outside the archive, a length beyond
//   its buffer, packed data that end early) and never end the program;
// - the game's calls (init_v_files, v_open, v_read, ...) end the program
//   through critical_file_error on any such failure: the alert "Error
//   reading vrlx.dat." and exit status 1.
// One entry is open at a time (a descriptor or a stream); opening another
// closes it. Not thread-safe: only the main task reads the archive.
//
// Settings: "setup.dat" in the user's settings folder, 178 bytes, little-endian, magic "VrLx\0",
// read into and written from the globals below; written through a safe save (SafeSave.h), so a
// failed write keeps the old file. The archive and the settings are read only when they are regular
// files: a FIFO or device under their names is refused without waiting.
#pragma once

#include <SupportDefs.h>

#include <cstdio>
#include <string>

// ---- Archive ----

enum {
  kVrlxMaxEntries = 32,
  kVrlxWorkBuffer = 131072,  // the largest packed entry
  kPictureWidth = 320,
  kPictureHeight = 240,
  kPictureBytes = kPictureWidth * kPictureHeight,
  kPaletteBytes = 768,
  kDotTableBytes = 1024,
  kBlockBytes = 7 * 64 + 10 * 25,  // piece blocks, then digit glyphs
  kFontMaxGlyphs = 66,
  kGlyphBytes = 192,
  kFaceCount = 13,
  kFaceBytes = kFaceCount * 50 * 50,
  kShapeBytes = 8 * 1024 * 7 * 4,
  kGameOverBytes = 128 * 36,
  kFirstMusicEntry = 9,
  kFirstSampleEntry = 15,
  kSampleCount = 12,
};

extern const char* const kArchiveName;  // "vrlx.dat", in the current folder
extern int32 seek_table[kVrlxMaxEntries];
extern int32 v_entries;  // entries in seek_table
extern int v_file;       // the open descriptor, or -1
extern FILE* v_file_fp;  // the open stream, or null
extern int32 vfile_seek_base;

// The archive entry that holds sample `number` (0..11).
int32 sample_entry(int32 number);

// Checked layer. vrlx_init reads and checks the table of `path` (every
// offset within the file and past the table). vrlx_open and vrlx_open_fp
// open an entry (closing what was open); vrlx_read reads exactly count
// bytes; vrlx_seek moves to an offset within the open entry.
int vrlx_init(const char* path);
int vrlx_open(int32 entry);
FILE* vrlx_open_fp(int32 entry);
int vrlx_read(void* buffer, int32 count);
int vrlx_read_int(int32* value);
int vrlx_seek(int32 offset);
void vrlx_close();
// Reads packedLength bytes of packed data from the open entry (at most the
// work buffer) and unpacks exactly `length` bytes into out.
int vrlx_read_packed(int32 packedLength, uint8* out, int32 length);

// The entries' layouts. Each opens its entry and fills the given buffers.
// A picture (entries 0, 1, 2, 4): palette (6-bit values) and pixels.
int vrlx_load_picture(int32 entry, uint8 palette[kPaletteBytes], uint8 picture[kPictureBytes]);
// Entry 3.
int vrlx_load_blocks(uint8 dots[kDotTableBytes], uint8 blocks[kBlockBytes]);
// Entry 5: count receives the glyph count (1..66), widths one byte a glyph.
int vrlx_load_font(int32* count, uint8 widths[kFontMaxGlyphs],
                   uint8 glyphs[kFontMaxGlyphs * kGlyphBytes]);
// Entry 6, 7, 8.
int vrlx_load_faces(uint8 faces[kFaceBytes]);
int vrlx_load_shapes(uint8 shapes[kShapeBytes]);
int vrlx_load_game_over(uint8 picture[kGameOverBytes]);

// Every entry through the loaders above and every module and sample entry
// opened as a stream: 0 when the whole archive reads.
int vrlx_check_all();

// The game's layer: as above on kArchiveName, ending the program on failure.
void init_v_files();
int v_open(int32 entry);
FILE* v_open_fp(int32 entry);
int32 v_read(void* buffer, int32 count);
void v_seek(int32 offset);
int32 safe_read(int descriptor, void* buffer, int32 count);
// The alert "Error reading vrlx.dat." with the button "OK".
void display_critical_error();
// The alert, then exit status 1. Does not return.
[[noreturn]] void critical_file_error();

// ---- Settings and high scores ----

enum { kSetupFileSize = 178, kHighScoreCount = 5, kHighScoreNameBytes = 20 };

extern const char* const kSetupName;  // "setup.dat"
// The settings file: "Vrellix/setup.dat" in the user's settings folder
// (the "Vrellix" folder made when missing); empty when there is none, and
// the game then keeps its settings in memory only.
std::string setup_path();

struct high_score {
  char name[kHighScoreNameBytes];  // always zero-terminated in memory
  int32 score;
  int32 lines;
};

extern int32 sound_device;  // 0 autodetect, 1 none, 2 the platform's output
extern int32 mix_rate;
extern int32 stereo_flag;
extern int32 bit_16_flag;
extern uint8 key_struct[5];    // down, left, right, rotate left, rotate right
extern int32 music_volume;     // 0..100
extern int32 sound_fx_volume;  // 0..100
extern int32 starting_music;   // 0..5
extern high_score high_scores[kHighScoreCount];

// The setup menu's mix rates, ascending.
extern const int32 kMixRates[7];

// 0 when the file was read, 1 when defaults were made: saved when there was
// no file or a regular one of another magic; not saved, leaving what is
// there, for anything else (a FIFO, a folder, a device, a file above 4 KiB).
// Without a file in the settings folder, a "setup.dat" in the current folder
// (the program's, where earlier versions kept it) is read and saved there. A file shorter than 178
// bytes with the right magic leaves the fields past its end as they were. Read values are made
// safe: names terminated, volumes clamped to 0..100, the starting music taken modulo 6, the mix
// rate moved to a rate of kMixRates.
int load_config_file();
// Writes the globals; false (nothing changed on disk) when it cannot.
bool save_config_file();
void make_new_config();
// The defaults without saving.
void set_default_config();
// The place a new score takes (0..4), moving the lower records down and
// dropping the last; the new record has an empty name. -1 when the score
// is not higher than the fifth (the table is unchanged).
int insert_high_score(int32 score, int32 lines);
