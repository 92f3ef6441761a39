// Types and codes of the translation kit: translator ids, formats, the
// translator bitmap type and the kit's error codes.
#pragma once

#include <Errors.h>
#include <SupportDefs.h>

typedef uint32 translator_id;

enum {
  B_TRANSLATOR_BITMAP = 'bits',  // a bitmap stream (BitmapStream.h)
  B_PNG_FORMAT = 'PNG ',
  B_JPEG_FORMAT = 'JPEG',
  B_BMP_FORMAT = 'BMP ',
  B_PPM_FORMAT = 'PPM ',
};

enum {
  B_TRANSLATION_BASE_ERROR = B_TRANSLATION_ERROR_BASE,
  B_NO_TRANSLATOR = B_TRANSLATION_ERROR_BASE,  // no translator takes the data
  B_ILLEGAL_DATA,                              // truncated or corrupt data
};

struct translation_format {
  uint32 type;
  uint32 group;
  float quality;
  float capability;
  char MIME[251];
  char name[251];
};

struct translator_info {
  uint32 type;
  translator_id translator;
  uint32 group;
  float quality;
  float capability;
  char name[251];
  char MIME[251];
};
