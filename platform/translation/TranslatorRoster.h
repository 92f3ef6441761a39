// The translators of bitmap files: PNG, JPEG, BMP and netpbm (PPM, with
// PGM and PBM read). Each turns its files into bitmap streams
// (B_TRANSLATOR_BITMAP, BitmapStream.h) and bitmap streams into its files.
// Thread-safe: the roster holds no state beyond its fixed table.
#pragma once

#include "DataIO.h"
#include "TranslationDefs.h"

class BMessage;

class BTranslatorRoster {
 public:
  static BTranslatorRoster* Default();

  // A new array of the translators' ids (the caller deletes it with
  // delete[]).
  status_t GetAllTranslators(translator_id** ids, int32* count);
  // The formats a translator writes: its own type and the bitmap stream.
  // The table is the roster's.
  status_t GetOutputFormats(translator_id id, const translation_format** formats, int32* count);

  // Which translator takes the data from its position on: B_NO_TRANSLATOR
  // when none does.
  status_t Identify(BPositionIO* in, BMessage* ioExtension, translator_info* info,
                    uint32 hintType = 0, const char* hintMIME = nullptr, uint32 wantType = 0);

  // Reads `in` from its position to its end and writes the translation at
  // `out`'s position: a file into a bitmap stream, a bitmap stream into a
  // file of wantType, or one file type into another. info (when given)
  // names the translator of the input. B_NO_TRANSLATOR when no translator
  // takes the input or writes wantType; B_ILLEGAL_DATA for a truncated or
  // corrupt input, with nothing written.
  status_t Translate(BPositionIO* in, const translator_info* info, BMessage* ioExtension,
                     BPositionIO* out, uint32 wantType, uint32 hintType = 0,
                     const char* hintMIME = nullptr);
  status_t Translate(translator_id id, BPositionIO* in, BMessage* ioExtension, BPositionIO* out,
                     uint32 wantType);

 private:
  BTranslatorRoster() = default;
};

class BBitmap;

class BTranslationUtils {
 public:
  // A new bitmap (B_RGBA32) of an image file, or NULL when the file cannot
  // be read or no translator takes it.
  static BBitmap* GetBitmapFile(const char* path);
  static BBitmap* GetBitmap(BPositionIO* stream);
};
