/* Typed parameter lists: copy, release and the "strucval" chunks. */
#include "structs.h"

#include <string.h>

#include "zkmem.h"

// The order must follow the VALUE_ kinds, because the writer indexes this table by kind and
// kindOfTag returns the matching index as the kind. Swapping two entries would make stored
// documents read back as the wrong type. Shorter tags are padded with spaces to eight characters.
const char *const valueKindTags[VALUE_KIND_COUNT] = {"valbool ", "valint  ", "valfloat", "valstr  ", "valchoic",
                                                     "valcombo", "valcolor", "valpal  ", "valmpal ", "valvect "};

// Keeps null as null, so a missing name stays distinct from an empty one in copies.
static char *dupText(const char *text) { return text ? gStrdup(text) : NULL; }

valueStructDef *newValueStruct(const char *name) {
  valueStructDef *list = (valueStructDef *)gMalloc((int)sizeof(valueStructDef));
  memset(list, 0, sizeof *list);
  list->name = dupText(name);
  return list;
}

// Growing the array may move it, so a pointer returned by an earlier call must not be used after
// the next one. The new slot is zeroed because clearDisplayValue frees every pointer that is not
// null.
displayValueDef *valueStructAdd(valueStructDef *list, uint32_t kind, const char *name) {
  list->values = (displayValueDef *)gReallocArray(list->values, (list->count + 1), sizeof(displayValueDef));
  displayValueDef *value = &list->values[list->count++];
  memset(value, 0, sizeof *value);
  value->kind = kind;
  value->name = dupText(name);
  return value;
}

// The count is not stored anywhere: each call walks to the closing null entry, and a value with no
// array counts as 0.
int displayValueOptionCount(const displayValueDef *value) {
  int n = 0;
  if (value->options)
    while (value->options[n]) n++;
  return n;
}

void displayValueAddOption(displayValueDef *value, const char *text) {
  int n = displayValueOptionCount(value);
  // Room for the old entries, the new one and the closing null: with 3 options the array grows to
  // 5 slots, the text goes to index 3 and the null to index 4.
  value->options = (char **)gReallocArray(value->options, (n + 2), sizeof(char *));
  value->options[n] = gStrdup(text ? text : "");
  value->options[n + 1] = NULL;
}

// An array holding only its closing null is copied as such, while no array gives no array.
static char **dupOptions(char *const *options) {
  if (!options) return NULL;
  int n = 0;
  while (options[n]) n++;
  char **copy = (char **)gMallocArray((n + 1), sizeof(char *));
  for (int i = 0; i < n; i++) copy[i] = gStrdup(options[i]);
  copy[n] = NULL;
  return copy;
}

scriptIdentityDef *newScriptIdentity(const char *identifier, const char *author, float version) {
  // The memory is not zeroed here, so a field added to the identity must also be set below.
  scriptIdentityDef *identity = (scriptIdentityDef *)gMalloc((int)sizeof(scriptIdentityDef));
  identity->identifier = dupText(identifier);
  identity->author = dupText(author);
  identity->version = version;
  identity->serial = 0;
  return identity;
}

scriptIdentityDef *scriptIdentityDup(const scriptIdentityDef *identity) {
  if (!identity) return NULL;
  scriptIdentityDef *copy = newScriptIdentity(identity->identifier, identity->author, identity->version);
  // newScriptIdentity sets the serial to 0, so it has to be carried over separately for the copy
  // to follow the same registration.
  copy->serial = identity->serial;
  return copy;
}

void freeScriptIdentity(scriptIdentityDef *identity) {
  if (!identity) return;
  if (identity->identifier) gFree(identity->identifier);
  if (identity->author) gFree(identity->author);
  gFree(identity);
}

valueStructDef *valueStructDup(const valueStructDef *list) {
  if (!list) return NULL;
  valueStructDef *copy = newValueStruct(list->name);
  copy->script = scriptIdentityDup(list->script);
  // An empty list keeps the null values pointer it got from newValueStruct. Otherwise the whole
  // array is zeroed first, since the loop sets only the fields that the kind uses.
  if (list->count > 0) {
    copy->values = (displayValueDef *)gMallocArray(list->count, sizeof(displayValueDef));
    memset(copy->values, 0, sizeof(displayValueDef) * (size_t)list->count);
  }
  copy->count = list->count;
  for (int i = 0; i < list->count; i++) {
    const displayValueDef *from = &list->values[i];
    displayValueDef *to = &copy->values[i];
    to->kind = from->kind;
    to->name = dupText(from->name);
    switch (from->kind) {
      case VALUE_BOOL:
      case VALUE_INT:
      case VALUE_CHOICE:
      case VALUE_COMBO: to->intValue = from->intValue; break;
      case VALUE_FLOAT: to->floatValue = from->floatValue; break;
      case VALUE_STRING: to->textValue = dupText(from->textValue); break;
      case VALUE_COLOR: to->color = from->color; break;
      case VALUE_PALETTE:
        if (from->palette) {
          // The colour table is expanded anew from the copied palette, even when the source has
          // none, so the two values share no memory and can be freed in either order.
          to->palette = dupPaletteObj(from->palette);
          to->colorTable = paletteObjToPalette(to->palette);
        }
        break;
      case VALUE_MPALETTE:
        if (from->mPalette) to->mPalette = dupMPaletteObj(from->mPalette);
        break;
      case VALUE_VECTOR: to->vector = from->vector; break;
      // A value of an unknown kind keeps its place in the list with its kind, name and options,
      // but its content is not copied.
      default: break;
    }
    // The first test covers the kinds 0 to 2 (bool, int and float). Limits of the remaining kinds
    // stay zero in the copy.
    if (from->kind <= VALUE_FLOAT || from->kind == VALUE_CHOICE || from->kind == VALUE_COMBO) {
      to->limits = from->limits;
      to->minimum = from->minimum;
      to->maximum = from->maximum;
    }
    to->options = dupOptions(from->options);
  }
  return copy;
}

void clearDisplayValue(displayValueDef *value) {
  if (value->name) gFree(value->name);
  if (value->textValue) gFree(value->textValue);
  if (value->palette) freePaletteObj(value->palette);
  if (value->mPalette) freeMPaletteObj(value->mPalette);
  if (value->colorTable) gFree(value->colorTable);
  // The closing null ends the loop, so the array must have one before this is called; the array
  // itself goes after its texts.
  if (value->options) {
    for (int i = 0; value->options[i]; i++) gFree(value->options[i]);
    gFree(value->options);
  }
  // Zeroing makes a second clear harmless. The readers rely on it: when readValueChunk fails it
  // clears the value, and readDisplayValueChunk then clears it again. The kind becomes 0, which is
  // VALUE_BOOL.
  memset(value, 0, sizeof *value);
}

void freeValueStruct(valueStructDef *list) {
  if (!list) return;
  if (list->name) gFree(list->name);
  // The values lie in one array, so each is only cleared here and the array is freed once
  // afterwards.
  for (int i = 0; i < list->count; i++) clearDisplayValue(&list->values[i]);
  if (list->values) gFree(list->values);
  freeScriptIdentity(list->script);
  gFree(list);
}

// Lists that were just read need this before their tables are used, since readTypedPayload leaves
// colorTable null. Existing tables are kept, so repeated calls cost nothing more.
void valueStructBuildColorTables(valueStructDef *list) {
  if (!list) return;
  for (int i = 0; i < list->count; i++) {
    displayValueDef *value = &list->values[i];
    if (value->kind == VALUE_PALETTE && value->palette && !value->colorTable)
      value->colorTable = paletteObjToPalette(value->palette);
  }
}

/* --- sizes --- */

/* A palette value without a palette is stored as the default ramp, so
   that what is written always reads back. */
static paletteColorDef defaultColors[2] = {{0x000000, 0}, {0xFFFFFF, 255}};
static const paletteObjDef defaultPalette = {2, 0, defaultColors};
static paletteLevelDef defaultLevels[2] = {{0, 0}, {255, 255}};
static const mPaletteObjDef defaultMPalette = {2, 0, defaultLevels};

// The result is borrowed: it may be the static default, so it must not be freed or stored in a
// value.
static const paletteObjDef *storedPalette(const displayValueDef *value) {
  return value->palette ? value->palette : &defaultPalette;
}
static const mPaletteObjDef *storedMPalette(const displayValueDef *value) {
  return value->mPalette ? value->mPalette : &defaultMPalette;
}

// Must agree byte for byte with what writeValueChunk writes after the typed header, because the
// readers refuse a payload that its inner chunk does not fill exactly. The default covers bool,
// int, float, choice, combo and colour, each one 4-byte word.
static int typedPayloadSize(const displayValueDef *value) {
  switch (value->kind) {
    case VALUE_STRING: return CHUNK_HEADER + stringChunkSize(value->textValue);
    case VALUE_PALETTE: return CHUNK_HEADER + paletteObjChunkSize(storedPalette(value));
    case VALUE_MPALETTE: return CHUNK_HEADER + mPaletteObjChunkSize(storedMPalette(value));
    case VALUE_VECTOR: return CHUNK_HEADER + vector3dChunkSize();
    default: return 4;
  }
}

// Like the other size functions, this gives the payload without the chunk's own header; the parent
// adds CHUNK_HEADER for each child. The two headers here belong to the name and to the typed
// chunk.
int valueChunkSize(const displayValueDef *value) {
  if (!value || value->kind >= VALUE_KIND_COUNT) return 0;
  return CHUNK_HEADER + stringChunkSize(value->name) + CHUNK_HEADER + typedPayloadSize(value);
}

int displayValueChunkSize(const displayValueDef *value) {
  if (!value || value->kind >= VALUE_KIND_COUNT) return 0;
  // An int value with two options comes to five headers, 4 bytes and three text payloads: one
  // header for the "value   " chunk, two inside it, and one for each option.
  int size = CHUNK_HEADER + valueChunkSize(value);
  for (int i = 0; value->options && value->options[i]; i++) size += CHUNK_HEADER + stringChunkSize(value->options[i]);
  return size;
}

/* A value of a kind past the last (a script parameter of an unknown type)
   has no stored form: the list is stored without it rather than not at
   all, so that the document still saves. */
static int storable(const displayValueDef *value) { return value->kind < VALUE_KIND_COUNT; }

int valueStructChunkSize(const valueStructDef *list) {
  if (!list) return 0;
  // Skips the same values as writeValueStructChunk. If the two differed, the length in the header
  // would not match the bytes that follow.
  int size = CHUNK_HEADER + stringChunkSize(list->name);
  for (int i = 0; i < list->count; i++)
    if (storable(&list->values[i])) size += CHUNK_HEADER + displayValueChunkSize(&list->values[i]);
  return size;
}

/* --- writers --- */

int writeValueChunk(FILE *file, const displayValueDef *value) {
  // The kind is checked before it is used as an index into valueKindTags.
  if (!value || value->kind >= VALUE_KIND_COUNT) return 0;
  int ok = writeChunkHeader(file, "value   ", valueChunkSize(value)) && writeStringChunk(file, value->name) &&
           writeChunkHeader(file, valueKindTags[value->kind], typedPayloadSize(value));
  if (!ok) return 0;
  switch (value->kind) {
    // The float goes out as one big-endian word, which readTypedPayload reads as an integer and
    // copies back bit for bit.
    case VALUE_FLOAT: return writeBigFloat(file, value->floatValue);
    case VALUE_COLOR: return writeBigInt32(file, value->color);
    case VALUE_STRING: return writeStringChunk(file, value->textValue);
    case VALUE_PALETTE: return writePaletteObjChunk(file, storedPalette(value));
    case VALUE_MPALETTE: return writeMPaletteObjChunk(file, storedMPalette(value));
    case VALUE_VECTOR: return write3dVectorChunk(file, &value->vector);
    default: return writeBigInt32(file, value->intValue);
  }
}

int writeDisplayValueChunk(FILE *file, const displayValueDef *value) {
  if (!value || value->kind >= VALUE_KIND_COUNT) return 0;
  int ok = writeChunkHeader(file, "dispval ", displayValueChunkSize(value)) && writeValueChunk(file, value);
  // Options follow the value as plain string chunks in order, and a failed write ends the loop.
  for (int i = 0; ok && value->options && value->options[i]; i++) ok = writeStringChunk(file, value->options[i]);
  return ok;
}

int writeValueStructChunk(FILE *file, const valueStructDef *list) {
  if (!list) return 0;
  int ok = writeChunkHeader(file, "strucval", valueStructChunkSize(list)) && writeStringChunk(file, list->name);
  for (int i = 0; ok && i < list->count; i++)
    if (storable(&list->values[i])) ok = writeDisplayValueChunk(file, &list->values[i]);
  return ok;
}

/* --- readers --- */

static int kindOfTag(const chunkDef *header) {
  for (int k = 0; k < VALUE_KIND_COUNT; k++)
    if (chunkIs(header, valueKindTags[k])) return k;
  // No match makes readValueChunk pass over the child, so unknown tags do not refuse the value.
  return -1;
}

/* Reads the one inner chunk of a typed payload, which must fill it. */
static int readInnerHeader(FILE *file, const chunkDef *typed, const char *tag, chunkDef *inner) {
  // The header must be read before its tag and length are compared. The last test refuses both
  // spare bytes after the inner chunk and an inner chunk that claims more than its parent holds.
  return readChildHeader(file, typed->length, inner) && chunkIs(inner, tag) &&
         inner->length + CHUNK_HEADER == typed->length;
}

// Takes over the new text without copying it; the caller must not free it afterwards.
static void replaceText(char **slot, char *text) {
  if (*slot) gFree(*slot);
  *slot = text;
}

/* Reads a typed payload into the value; the previous typed content is freed. */
static int readTypedPayload(FILE *file, const chunkDef *typed, int kind, displayValueDef *value) {
  chunkDef inner;
  int32_t word;
  switch (kind) {
    case VALUE_STRING: {
      char *text = NULL;
      if (!readInnerHeader(file, typed, "string  ", &inner) || !readStringChunk(file, &inner, &text)) return 0;
      replaceText(&value->textValue, text);
      break;
    }
    case VALUE_PALETTE: {
      paletteObjDef *palette = (paletteObjDef *)gMalloc((int)sizeof(paletteObjDef));
      memset(palette, 0, sizeof *palette);
      // The palette is read into a separate record, so the value's old one is released only once
      // the new one is complete.
      if (!readInnerHeader(file, typed, "palobj  ", &inner) || !readPaletteObjChunk(file, &inner, palette)) {
        gFree(palette);
        return 0;
      }
      if (value->palette) freePaletteObj(value->palette);
      value->palette = palette;
      // The old table was expanded from the palette just replaced, so it is dropped rather than
      // left to show the former colours.
      if (value->colorTable) gFree(value->colorTable);
      value->colorTable = NULL;
      break;
    }
    case VALUE_MPALETTE: {
      mPaletteObjDef *palette = (mPaletteObjDef *)gMalloc((int)sizeof(mPaletteObjDef));
      memset(palette, 0, sizeof *palette);
      if (!readInnerHeader(file, typed, "mpalobj ", &inner) || !readMPaletteObjChunk(file, &inner, palette)) {
        gFree(palette);
        return 0;
      }
      if (value->mPalette) freeMPaletteObj(value->mPalette);
      value->mPalette = palette;
      break;
    }
    case VALUE_VECTOR:
      if (!readInnerHeader(file, typed, "vector3d", &inner) || !read3dVectorChunk(file, &inner, &value->vector))
        return 0;
      break;
    default:
      // The length must be exactly 4. A stored word of 7 gives 7 for an int but 1 for a bool,
      // whose value is normalised to 0 or 1.
      if (typed->length != 4 || !readBigInt32(file, &word)) return 0;
      if (kind == VALUE_FLOAT)
        memcpy(&value->floatValue, &word, 4);
      else if (kind == VALUE_COLOR)
        value->color = word;
      else
        value->intValue = kind == VALUE_BOOL ? word != 0 : word;
      break;
  }
  // Set only after the payload was read in full; readValueChunk compares it with the kind of a
  // later typed child.
  value->kind = (uint32_t)kind;
  return 1;
}

int readValueChunk(FILE *file, const chunkDef *header, displayValueDef *value) {
  int ok = 1, typed = 0;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    int kind = kindOfTag(child);
    if (chunkIs(child, "string  ")) {
      char *text = NULL;
      ok = readStringChunk(file, child, &text);
      if (ok) replaceText(&value->name, text);
    } else if (kind >= 0) {
      /* a second typed child replaces the first: drop what the first owns */
      if (typed && (uint32_t)kind != value->kind) {
        // The name and options are detached while the rest is cleared, as they do not depend on
        // the type. If a text is followed by an int, the text is freed here and the name read
        // before it survives.
        char *name = value->name;
        char **options = value->options;
        value->name = NULL;
        value->options = NULL;
        clearDisplayValue(value);
        value->name = name;
        value->options = options;
      }
      ok = readTypedPayload(file, child, kind, value);
      typed = 1;
    }
  }
  // A chunk with only a name is refused too, because nothing tells its kind.
  if (!ok || !typed) {
    clearDisplayValue(value);
    return 0;
  }
  if (!value->name) value->name = gStrdup("Unnamed");
  return 1;
}

int readDisplayValueChunk(FILE *file, const chunkDef *header, displayValueDef *value) {
  // Counted once and then kept in step by hand, which avoids a new walk through the array for
  // every option read.
  int ok = 1, haveValue = 0, options = displayValueOptionCount(value);
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "value   ")) {
      /* a repeated value starts afresh, keeping the options */
      char **kept = value->options;
      // Detached so that clearDisplayValue does not free them; options may come before the value
      // chunk. They are put back before the read, so a failed read releases them with the rest.
      value->options = NULL;
      clearDisplayValue(value);
      value->options = kept;
      ok = readValueChunk(file, child, value);
      haveValue = 1;
    } else if (chunkIs(child, "string  ")) {
      char *text = NULL;
      // The limit is tested before the text is read: the 4097th option refuses the whole value and
      // allocates nothing.
      ok = options < VALUE_STRUCT_MAX_OPTIONS && readStringChunk(file, child, &text);
      if (ok) {
        value->options = (char **)gReallocArray(value->options, (options + 2), sizeof(char *));
        // The text moves into the array as it is, unlike in displayValueAddOption, which copies.
        // The null is restored at once so that a failure at the next child can still free the
        // array.
        value->options[options++] = text;
        value->options[options] = NULL;
      }
    }
  }
  if (!ok || !haveValue) {
    clearDisplayValue(value);
    return 0;
  }
  return 1;
}

int readValueStructChunk(FILE *file, const chunkDef *header, valueStructDef *list) {
  // Any earlier values are forgotten, not freed, so the list must come in without them, as
  // newValueStruct makes it.
  list->count = 0;
  list->values = NULL;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "string  ")) {
      char *text = NULL;
      ok = readStringChunk(file, child, &text);
      if (ok) replaceText(&list->name, text);
    } else if (chunkIs(child, "dispval ")) {
      ok = list->count < VALUE_STRUCT_MAX_VALUES;
      if (ok) {
        displayValueDef *value = valueStructAdd(list, 0, NULL);
        ok = readDisplayValueChunk(file, child, value);
        // The failed value has already been cleared by its reader, so it is taken off the count
        // and the cleanup below visits only complete ones.
        if (!ok) list->count--;
      }
    }
  }
  if (!ok) {
    if (list->name) gFree(list->name);
    for (int i = 0; i < list->count; i++) clearDisplayValue(&list->values[i]);
    if (list->values) gFree(list->values);
    freeScriptIdentity(list->script);
    // The record itself is not freed: it stays with the caller, who can still pass the emptied
    // list to freeValueStruct.
    memset(list, 0, sizeof *list);
    return 0;
  }
  if (!list->name) list->name = gStrdup("");
  return 1;
}
