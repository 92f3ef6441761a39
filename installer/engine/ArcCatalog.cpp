// The package catalogue: item records, the record-by-record walk and the
// install window's item table.
#include "ArcCatalog.h"

#include "Alerts.h"

#include <Errors.h>

#include <stdlib.h>
#include <string.h>

// Reads the package catalogue as a stream of tagged records and hands it out item by item. Rewind
// enters the top folder; after that GetFolderItemType consumes an item's opening header, and
// GetFolderData or GetItemData must follow to read its fields, because the calls share one file
// position. _ReadFields does the decoding, guided by a table that says which tags belong to which
// kinds. Items come back as pointers to records inside the catalogue object, so a later read of
// the same kind overwrites them. BuildGroupList runs the whole walk to fill the item table.
ArchiveItem::ArchiveItem() : name(nullptr) { ArchiveItem::Unset(); }

ArchiveItem::~ArchiveItem() { free(name); }

// Sets the values that stand when the catalogue leaves a field out: group 1, destination -2 (so
// not the install folder, -1), no data offset. The name is freed here, so it must be null or owned
// by malloc before the first call.
void ArchiveItem::Unset() {
  groups = 1;
  destination = -2;
  custom = false;
  replacePolicy = 0;
  size = 0;
  creationTime = 0;
  modificationTime = 0;
  platforms = -1;
  dataOffset = -1;
  permissions = 0777;
  free(name);
  name = nullptr;
  memset(version, 0, sizeof(version));
}

void ArchiveFolderItem::Unset() {
  ArchiveItem::Unset();
  topLevel = false;
}

ArchiveFileItem::~ArchiveFileItem() { free(mimeType); }

void ArchiveFileItem::Unset() {
  ArchiveItem::Unset();
  free(mimeType);
  mimeType = nullptr;
}

ArchiveLinkItem::~ArchiveLinkItem() { free(linkTarget); }

void ArchiveLinkItem::Unset() {
  ArchiveItem::Unset();
  free(linkTarget);
  linkTarget = nullptr;
}

ArchivePatchItem::ArchivePatchItem() = default;

// The base class cannot be copied, so the fields are copied by hand; one added to the item classes
// has to be added here too. The name is duplicated because both destructors free theirs.
ArchivePatchItem::ArchivePatchItem(const ArchivePatchItem& other) : ArchiveFileItem() {
  groups = other.groups;
  destination = other.destination;
  custom = other.custom;
  replacePolicy = other.replacePolicy;
  size = other.size;
  creationTime = other.creationTime;
  modificationTime = other.modificationTime;
  platforms = other.platforms;
  dataOffset = other.dataOffset;
  permissions = other.permissions;
  name = other.name != nullptr ? strdup(other.name) : nullptr;
  memcpy(version, other.version, sizeof(version));
  oldSize = other.oldSize;
  fileToPatch = other.fileToPatch;
  fileToPatchNode = other.fileToPatchNode;
  modeStored = other.modeStored;
  timeStored = other.timeStored;
}
ArchivePatchItem::~ArchivePatchItem() = default;

void ArchivePatchItem::Unset() {
  ArchiveFileItem::Unset();
  oldSize = 0;
  fileToPatch = entry_ref();
  fileToPatchNode = NodeIdentity();
  modeStored = false;
  timeStored = false;
}

// ---- the catalogue's fields -------------------------------------------------

enum FieldKind { kInt32Field, kInt64Field, kStringField, kVersionField };

// Bit n stands for item kind n, so a patch (kind 3) is 1 << 3 = 8.
static const uint32 kAllKinds = (1 << kFileItem) | (1 << kFolderItem) | (1 << kPatchItem) |
                                (1 << kScriptItem) | (1 << kLinkItem);

// Which fields are read for which kinds (bit = kind), with their limits.
struct CatalogField {
  int32 tag;
  FieldKind type;
  uint32 kinds;
  uint32 maxLength;  // strings: longest text allowed
};

// A new numeric tag also needs a case in _ReadFields, which otherwise reads the value and drops
// it. A new string tag needs a target there, since any string but Name and Mime is stored as a
// link target.
static const CatalogField kCatalogFields[] = {
    {'Name', kStringField, kAllKinds, 255},
    {'Grps', kInt32Field, kAllKinds, 0},
    {'Dest', kInt32Field, kAllKinds, 0},
    {'Cust', kInt32Field, kAllKinds, 0},
    {'Plat', kInt32Field, kAllKinds, 0},
    {'OffT', kInt64Field, kAllKinds, 0},
    {'Repl', kInt32Field, (1 << kFolderItem) | (1 << kFileItem) | (1 << kLinkItem), 0},
    {'CTim', kInt32Field, kAllKinds & ~(1u << kScriptItem), 0},
    {'MTim', kInt32Field, kAllKinds & ~(1u << kScriptItem), 0},
    {'OrgS', kInt64Field, kAllKinds & ~(1u << kFolderItem), 0},
    {'Mode', kInt32Field, (1 << kFileItem) | (1 << kLinkItem) | (1 << kPatchItem), 0},
    {'Mime', kStringField, 1 << kFileItem, 255},
    {'VrsI', kVersionField, 1 << kFileItem, 20},
    {'Link', kStringField, 1 << kLinkItem, 1023},
    {'OldS', kInt64Field, 1 << kPatchItem, 0},
};

// A tag listed for other kinds only is not found: Mime in a link item gives null and is skipped.
// The casts in _ReadFields rely on this, since OldS, for one, is then met only with an
// ArchivePatchItem.
static const CatalogField* FindField(int32 tag, int32 kind) {
  for (const CatalogField& field : kCatalogFields) {
    if (field.tag == tag && (field.kinds & (1u << kind)) != 0) return &field;
  }
  return nullptr;
}

// Keeps the name to a single entry directly in its folder; "a/b" or ".." would lead elsewhere.
// Null covers an item without a Name field.
static bool ValidName(const char* name) {
  return name != nullptr && name[0] != 0 && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
         strchr(name, '/') == nullptr;
}

// Both integer kinds arrive as number records, so the table's 32 or 64 bits make no difference
// here; the narrowing happens where the value is stored.
static bool TypeFits(const CatalogField* field, uint8 type) {
  switch (field->type) {
    case kInt32Field:
    case kInt64Field:
      return type == kNumberRecord;
    case kStringField:
      return type == kStringRecord;
    case kVersionField:
      return type == kBufferRecord;
  }
  return false;
}

// ---- ArcCatalog -----------------------------------------------------------------

ArcCatalog::ArcCatalog() : fPackageFile(nullptr), fReader(nullptr), fCatalogOffset(0), fDepth(0) {}

ArcCatalog::~ArcCatalog() { Unset(); }

// Only the file is owned and deleted. fReader stays as it was, so the other methods test
// fPackageFile to tell whether the catalogue is open.
void ArcCatalog::Unset() {
  delete fPackageFile;
  fPackageFile = nullptr;
}

// The reader is borrowed from the package, which must therefore outlive the walk. The separate
// file handle gives the walk its own position.
bool ArcCatalog::Set(const InstallPack* package) {
  Unset();
  if (package->Entry() == nullptr || package->Reader() == nullptr) return false;
  fPackageFile = new BFile(package->Entry(), B_READ_ONLY);
  fReader = package->Reader();
  fCatalogOffset = package->CatalogOffset();
  if (fPackageFile->InitCheck() != B_OK) {
    Unset();
    return false;
  }
  return true;
}

int32 ArcCatalog::Rewind() {
  if (fPackageFile == nullptr || fPackageFile->Seek(fCatalogOffset, SEEK_SET) < 0) return B_ERROR;
  ReadAheadIO in(fPackageFile);
  record_header header;
  if (fReader->ReadRecordHeader(&in, &header) < 0 || header.tag != 'FldI' ||
      header.type != kContainerRecord)
    return B_ERROR;
  // The top folder's header has been consumed and counts as the first open folder; GetFolderData
  // must come next.
  fDepth = 1;
  return 0;
}

int32 ArcCatalog::GetFolderItemType() {
  if (fPackageFile == nullptr) return B_ERROR;
  ReadAheadIO in(fPackageFile);
  record_header header;
  for (;;) {
    if (fReader->ReadRecordHeader(&in, &header) < 0) return B_ERROR;
    if (header.type == kEndRecord) {
      // Items' own end records are consumed by _ReadFields, so an end record met here closes the
      // current folder and the walk is back in its parent.
      fDepth--;
      return kCatalogEnd;
    }
    if (header.type == kContainerRecord) {
      switch (header.tag) {
        case 'FilI':
          return kFileItem;
        case 'FldI':
          // With the top folder counted as 1, a folder at depth 64 is still entered and one at
          // depth 65 is refused. This also bounds the recursion of callers that descend once per
          // folder.
          if (fDepth >= kMaxFolderDepth) return B_ERROR;
          fDepth++;
          return kFolderItem;
        case 'PtcI':
          return kPatchItem;
        case 'ScrI':
          return kScriptItem;
        case 'LnkI':
          return kLinkItem;
        default:
          break;
      }
    }
    // Anything else, a foreign container included, is passed over whole.
    if (fReader->SkipData(&in, &header) < 0) return B_ERROR;
  }
}

// The result points to fFolder, which the next folder's header overwrites; take what is needed
// from it before descending.
int32 ArcCatalog::GetFolderData(ArchiveItem** item) {
  *item = nullptr;
  if (fPackageFile == nullptr) return B_ERROR;
  ReadAheadIO in(fPackageFile);
  record_header header;
  if (fReader->ReadRecordHeader(&in, &header) < 0 || header.tag != 'FDat' ||
      header.type != kContainerRecord)
    return B_ERROR;
  fFolder.Unset();
  int32 status = _ReadFields(&in, &fFolder, kFolderItem);
  if (status == 0 || status == kCatalogFormatError) *item = &fFolder;
  return status;
}

int32 ArcCatalog::GetItemData(ArchiveItem** item, int32 kind) {
  *item = nullptr;
  ArchiveItem* record;
  switch (kind) {
    case kFileItem:
      record = &fFile;
      break;
    case kFolderItem:
      record = &fFolder;
      break;
    case kPatchItem:
      record = &fPatch;
      break;
    case kScriptItem:
      record = &fScript;
      break;
    case kLinkItem:
      record = &fLink;
      break;
    default:
      return B_BAD_VALUE;
  }
  if (fPackageFile == nullptr) return B_ERROR;
  // The record is reused, so without this a field missing from this item would keep the previous
  // item's value.
  record->Unset();
  ReadAheadIO in(fPackageFile);
  int32 status = _ReadFields(&in, record, kind);
  if (status == 0 || status == kCatalogFormatError) *item = record;
  return status;
}

int32 ArcCatalog::_ReadFields(PositionIO* stream, ArchiveItem* item, int32 kind) {
  PositionIO& in = *stream;
  record_header header;
  bool malformed = false;
  for (;;) {
    if (fReader->ReadRecordHeader(&in, &header) < 0) return B_ERROR;
    if (header.type == kEndRecord) break;
    const CatalogField* field = FindField(header.tag, kind);
    // An unknown tag, or a known one with the wrong record type, is skipped without making the
    // item malformed; the field keeps its default.
    if (field == nullptr || !TypeFits(field, header.type)) {
      if (fReader->SkipData(&in, &header) < 0) return B_ERROR;
      continue;
    }
    if (field->type == kStringField) {
      char* text = nullptr;
      // A longer text (or one holding NUL) is a format error; the record
      // is still passed over so that the walk stays in step.
      int32 length;
      // A negative length must be refused before the unsigned comparison below, and no seek could
      // step over it.
      if (fReader->ReadInt32(&in, &length) < 0 || length < 0) return B_ERROR;
      // A Name of 255 bytes is read; one of 256 is stepped over and only marks the item.
      if ((uint32)length > field->maxLength) {
        malformed = true;
        if (in.Seek(length, SEEK_CUR) < 0) return B_ERROR;
        continue;
      }
      text = (char*)malloc((size_t)length + 1);
      if (text == nullptr) return B_NO_MEMORY;
      if (in.Read(text, (size_t)length) != length) {
        free(text);
        return B_ERROR;
      }
      text[length] = 0;
      // A NUL inside the text shows as a shorter strlen: four bytes "ab", NUL, "c" give 2, not 4.
      if (strlen(text) != (size_t)length) malformed = true;
      char** target = header.tag == 'Name'   ? &item->name
                      : header.tag == 'Mime' ? &static_cast<ArchiveFileItem*>(item)->mimeType
                                             : &static_cast<ArchiveLinkItem*>(item)->linkTarget;
      // A field that occurs twice replaces the first text, which would leak without this.
      free(*target);
      *target = text;
      continue;
    }
    if (field->type == kVersionField) {
      char bytes[20];
      int32 got = fReader->ReadBuf(&in, bytes, sizeof(bytes));
      if (got < 0) return B_ERROR;
      // The buffer has been read by now, so a wrong size leaves version unchanged and the loop
      // goes on with the next field.
      if (got != 20) {
        malformed = true;
        continue;
      }
      // Five 32-bit big-endian numbers; version[2], for example, comes from bytes 8 to 11.
      for (int i = 0; i < 5; i++) item->version[i] = (int32)GetBE32((const uint8*)bytes + 4 * i);
      continue;
    }
    int64 value;
    if (fReader->ReadNumber(&in, &header, &value) < 0) return B_ERROR;
    switch (header.tag) {
      case 'Grps':
        item->groups = (uint32)value;
        break;
      case 'Dest':
        item->destination = (int32)value;
        break;
      case 'Cust':
        item->custom = value != 0;
        break;
      case 'Plat':
        item->platforms = (int32)value;
        break;
      case 'OffT':
        item->dataOffset = value;
        break;
      case 'Repl':
        item->replacePolicy = (int32)value;
        break;
      case 'CTim':
        item->creationTime = (int32)value;
        break;
      case 'MTim':
        item->modificationTime = (int32)value;
        // The flag is needed because an absent time reads as 0, which a stored time could be as
        // well; the same holds for the mode and its default 0777.
        if (kind == kPatchItem) static_cast<ArchivePatchItem*>(item)->timeStored = true;
        break;
      case 'OrgS':
        item->size = value;
        break;
      case 'Mode':
        item->permissions = (int32)value;
        if (kind == kPatchItem) static_cast<ArchivePatchItem*>(item)->modeStored = true;
        break;
      case 'OldS':
        static_cast<ArchivePatchItem*>(item)->oldSize = value;
        break;
      default:
        break;
    }
  }
  // Checked only after the end record, so a bad item still leaves the file at the next one. An
  // item that never had a Name fails here too.
  if (malformed || !ValidName(item->name) || item->replacePolicy < 0 || item->replacePolicy > 10 ||
      item->size < 0)
    return kCatalogFormatError;
  return 0;
}

// ---- the item table ---------------------------------------------------------------

static const char* kTableFullText = "Error, the package contains more entries than expected.";

// The walk of one folder; `full` records that the table overflowed.
static int32 WalkFolder(ArcCatalog* catalog, FileEntry** cursor, FileEntry* end, bool topLevel,
                        uint32& installFolderGroups, bool* full) {
  ArchiveItem* folder;
  int32 status = catalog->GetFolderData(&folder);
  // Format errors are negative as well, so unlike a caller that tests for kCatalogFormatError,
  // this walk stops at the first malformed folder or item.
  if (status < 0) return status;
  // Has to come before the loop, where a subfolder would overwrite the record `folder` points to.
  if (!topLevel && folder->destination == -1) installFolderGroups |= folder->groups;
  for (;;) {
    int32 kind = catalog->GetFolderItemType();
    // The folder's end is 0 and so doubles as success; negative kinds are failures and pass
    // straight up.
    if (kind <= 0) return kind;
    if (kind == kFolderItem) {
      // The subfolder shares the cursor, so its rows follow directly on those before it, in
      // catalogue order. On success the file is just past its end record.
      status = WalkFolder(catalog, cursor, end, false, installFolderGroups, full);
      if (status < 0) return status;
      continue;
    }
    ArchiveItem* item;
    status = catalog->GetItemData(&item, kind);
    if (status < 0) return status;
    if (*cursor < end) {
      **cursor = FileEntry{item->size, item->groups, item->platforms};
      (*cursor)++;
      if (item->destination == -1) installFolderGroups |= item->groups;
    } else {
      // With room for 2 rows, a third item ends up here: it gets no row, its groups are not added,
      // and the walk goes on to the items after it.
      doError(kTableFullText);
      *full = true;
    }
  }
}

int32 BuildGroupList(ArcCatalog* catalog, FileEntry** cursor, FileEntry* end, bool topLevel,
                     uint32& installFolderGroups) {
  bool full = false;
  int32 status = WalkFolder(catalog, cursor, end, topLevel, installFolderGroups, &full);
  // A failure of the walk itself keeps its own status; the overflow turns only a walk that reached
  // the end into an error.
  return status == 0 && full ? B_ERROR : status;
}
