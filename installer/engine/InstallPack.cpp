// The package file reader: locating and validating the package, reading
// the package attributes and groups, and restoring stored nodes.
#include "InstallPack.h"

#include "Alerts.h"

#include <Errors.h>
#include <Autolock.h>
#include <Resources.h>

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Opens a package, checks it once in the constructor, then serves its attributes and stored nodes
// on request. A package is a fixed header followed by tagged records, which the readers walk until
// an end record, skipping the tags and types they do not handle. The list readers share one open
// BFile and continue from its current position, so each must consume exactly its own records.
// SetFile has to succeed before the list readers or ExtractFile run; NewReadAttributes calls it
// itself. Texts read here are malloc blocks that pass to PackAttrib or GroupList, which free them.
const uint8 kPackageMagic[8] = {'Z', 'i', 'D', 0x1A, 0xFF, 0x0A, 0x0D, 0x00};

// ---- groups and destinations ------------------------------------------------

GroupItem::GroupItem(char* n, char* d, char* h) : name(n), description(d), help(h) {
  // An empty help text is dropped here, so code that shows help needs to test only for null.
  if (help != nullptr && help[0] == 0) {
    free(help);
    help = nullptr;
  }
}

GroupItem::~GroupItem() {
  free(name);
  free(description);
  free(help);
}

// Shared by AddGroup, which shows it at each refusal, and ReadMasterGroupList, which shows it once
// per list.
static const char* kGroupLimitText =
    "Sorry, no more groups can be added. There is a limit of 32 groups per package.";

GroupList::GroupList() : BLocker("groups") {}

GroupList::~GroupList() {
  for (int32 i = 0; i < fMaster.CountItems(); i++) delete fMaster.ItemAt(i);
  for (int32 i = 0; i < fRows.CountItems(); i++) delete fRows.ItemAt(i);
}

// Each text must be a malloc block, since GroupItem releases it with free(). help may be null; the
// refusal path copes with that too, as free(nullptr) does nothing.
bool GroupList::AppendMasterGroup(char* name, char* description, char* help) {
  // The list is its own lock. A BLocker can be taken again by the thread that holds it, so a
  // caller may keep the list locked across several of these calls.
  BAutolock lock(this);
  if (fMaster.CountItems() >= kMaxGroups) {
    free(name);
    free(description);
    free(help);
    return false;
  }
  fMaster.AddItem(new GroupItem(name, description, help));
  // fGroupToRow has one entry per group, in the order of fMaster. Adding to one list without the
  // other would make AppendViewRow and ViewIndexFor use the wrong entry.
  fGroupToRow.AddItem(0);
  return true;
}

void GroupList::AppendViewRow(int32 index) {
  BAutolock lock(this);
  // A row naming no group is left out rather than shown: it would have no
  // name to draw, and selecting it would set a bit that no item carries.
  if (index != -1 && (index < 0 || index >= fMaster.CountItems())) return;
  // Each row is a block of its own, several times the bytes of its record,
  // and each group row counts the rows before it: a package listing
  // millions of rows would take memory and time without end.
  if (fRows.CountItems() >= kMaxViewRows) return;
  if (index != -1) {
    int32 groupRows = 0;
    for (int32 i = 0; i < fRows.CountItems(); i++) {
      if (fRows.ItemAt(i)->index != -1) groupRows++;
    }
    fGroupToRow.ReplaceItem(index, groupRows);
  }
  fRows.AddItem(new IndexItem{false, index});
}

bool GroupList::AddGroup(const char* name) {
  BAutolock lock(this);
  if (fMaster.CountItems() >= kMaxGroups) {
    doError(kGroupLimitText);
    return false;
  }
  // The texts are copied because GroupItem frees what it is given, while the caller keeps its own
  // `name`.
  fMaster.AddItem(new GroupItem(strdup(name), strdup(""), nullptr));
  // The row count is taken before the row is added, so it is the new row's index; the group count
  // is taken after the group is added, hence the -1 below. With 2 groups and 3 rows, the new group
  // is 2, its row is 3, and the row added holds index 2.
  fGroupToRow.AddItem(fRows.CountItems());
  fRows.AddItem(new IndexItem{false, fMaster.CountItems() - 1});
  return true;
}

void GroupList::AddSeparator() {
  BAutolock lock(this);
  fRows.AddItem(new IndexItem{false, -1});
}

// A group number outside the list, negative or too large, gives -1 instead of reaching ItemAt.
int32 GroupList::ViewIndexFor(int32 group) {
  BAutolock lock(this);
  return group >= 0 && group < fGroupToRow.CountItems() ? fGroupToRow.ItemAt(group) : -1;
}

// Takes a row, not a group number, and goes through the row's index to the group. A separator has
// no name, so it is left alone, as is a row that does not exist. `name` must not point at the
// group's present name, which is freed before the copy is made.
void GroupList::SetName(int32 row, const char* name) {
  BAutolock lock(this);
  IndexItem* item = fRows.ItemAt(row);
  if (item == nullptr || item->index == -1) return;
  GroupItem* group = fMaster.ItemAt(item->index);
  free(group->name);
  group->name = strdup(name);
}

void GroupList::DeSelectAll() {
  BAutolock lock(this);
  for (int32 i = 0; i < fRows.CountItems(); i++) fRows.ItemAt(i)->selected = false;
}

// strdup must not be given null, so a null path is replaced first. The entry owns its copy and the
// caller keeps the original.
DestItem::DestItem(const char* p, int32 c) : path(strdup(p != nullptr ? p : "")), code(c) {}
DestItem::~DestItem() { free(path); }

// title and signature must not be null, because both go straight to strdup; ReadCustomDestList
// checks them before it builds an entry.
FindItem::FindItem(const char* t, int64 s, const char* sig)
    : DestItem("", kPathDestination), title(strdup(t)), size(s), signature(strdup(sig)) {}
// Only the two added texts are freed here; the base destructor frees path. customDests holds both
// kinds as DestItem pointers, so this runs only because that destructor is virtual.
FindItem::~FindItem() {
  free(title);
  free(signature);
}

// The group list is created here and owned, so the readers can fill it without a check.
// NewReadAttributes sets neither itemCapacity nor installFolderGroups; both are still 0 after it.
PackAttrib::PackAttrib()
    : groups(new GroupList),
      createTopFolder(false),
      folderChoosable(false),
      itemCapacity(0),
      installFolderGroups(0),
      licence(nullptr),
      licenceSize(0),
      licenceStyles(nullptr),
      licenceStylesSize(0),
      description(nullptr),
      help(nullptr),
      scriptFailureFails(false),
      name(nullptr),
      text14(nullptr),
      text15(nullptr),
      text17(nullptr),
      value16(0),
      flags19(0) {}

// The texts are released with free(), so whatever is stored in these fields must come from malloc
// or strdup, never from new.
PackAttrib::~PackAttrib() {
  delete groups;
  for (int32 i = 0; i < defaultDests.CountItems(); i++) delete defaultDests.ItemAt(i);
  for (int32 i = 0; i < customDests.CountItems(); i++) delete customDests.ItemAt(i);
  free(licence);
  free(licenceStyles);
  free(description);
  free(help);
  free(name);
  free(text14);
  free(text15);
  free(text17);
}

// ---- InstallPack --------------------------------------------------------------

InstallPack::InstallPack()
    : fArchiveFlags(0),
      fPackageStart(0),
      fAttributesOffset(0),
      fCatalogOffset(0),
      fProgress(nullptr),
      fEntry(nullptr),
      fFile(nullptr),
      fReader(nullptr),
      fFormatVersion(0),
      fDataSize(0) {}

// A null fEntry afterwards is the only sign that the package cannot be used. The file is closed
// again on success as well, so a later read has to call SetFile first.
InstallPack::InstallPack(const entry_ref& file, bool selfExtracting) : InstallPack() {
  fEntry = new BEntry(&file);
  if (fEntry->InitCheck() != B_OK || !fEntry->Exists()) {
    doFatal("Could not find specified package file.");
    delete fEntry;
    fEntry = nullptr;
    return;
  }
  // The order matters: SetFile opens the file that both checks read, and _ReadPackageStart sets
  // the start from which _Validate seeks. SetFile returns true for failure while the other two
  // return false, hence the mixed tests.
  if (SetFile() || (selfExtracting && !_ReadPackageStart()) || !_Validate()) {
    delete fEntry;
    fEntry = nullptr;
  }
  ClearFile();
}

InstallPack::~InstallPack() {
  ClearFile();
  delete fReader;
  delete fEntry;
}

// The reader is created only at the first SetFile, so the sink is also kept in fProgress and
// passed on then.
void InstallPack::SetProgressSink(ProgressSink* progress) {
  fProgress = progress;
  if (fReader != nullptr) fReader->SetProgressSink(progress);
}

// Returns true on failure, unlike most bool methods here. The reader is made once and reused,
// while the BFile is replaced on each call, so a BFile pointer obtained earlier from File() is no
// longer valid.
bool InstallPack::SetFile() {
  if (fReader == nullptr)
    fReader = new SPackData(fProgress);
  else
    fReader->SetProgressSink(fProgress);
  ClearFile();
  if (fEntry == nullptr) return true;
  fFile = new BFile(fEntry, B_READ_ONLY);
  if (fFile->InitCheck() != B_OK) {
    ClearFile();
    return true;
  }
  return false;
}

// May be called repeatedly: deleting null does nothing, and the reset pointer prevents a second
// delete. Deleting the BFile closes it, and ExtractFile then returns an error until SetFile is
// called again.
void InstallPack::ClearFile() {
  delete fFile;
  fFile = nullptr;
}

// The seven magic checks, in the order they are made; the first applies
// to bytes 0 to 2.
struct MagicCheck {
  // The byte's index in the magic. For 0, _Validate compares three bytes at once and ignores value
  // and failWhenEqual.
  int at;
  uint8 value;
  // True when finding `value` is the damage; false when its absence is.
  bool failWhenEqual;
  const char* text;
};

// The first failing row chooses the message, so the order counts. A 0x0A in byte 7 fails both of
// the last two rows; were they swapped, an inserted newline would be reported as null stripping.
static const MagicCheck kMagicChecks[] = {
    {0, 0, false, "Invalid package file."},
    {3, 0x1A, false, "The package file is corrupt (control character stripping)"},
    {4, 0xFF, false, "The package file is corrupt (high-bit strippping)"},
    {5, 0x0A, false, "The package file is corrupt (newline conversion)"},
    {6, 0x0D, false, "The package file is corrupt (carriage return converstion"},
    {7, 0x0A, true, "The package file is corrupt (newline insertion)"},
    {7, 0x00, false, "The package file is corrupt (null stripping)"},
};

// Must start right behind the magic, where _Validate's read leaves the file. The offsets it stores
// are still relative to the package start. A repeated field overwrites the earlier one, and a
// header that stops before its end record is an error.
int32 InstallPack::_ReadHeader(FileIO* in) {
  record_header header;
  if (fReader->ReadRecordHeader(in, &header) < 0 || header.tag != 'PhIn' ||
      header.type != kContainerRecord)
    return B_ERROR;
  // Cleared so that a header lacking these fields leaves 0. A version of 0 is not in
  // kSupportedFormatVersions, so such a package is refused.
  fFormatVersion = 0;
  fDataSize = 0;
  for (;;) {
    if (fReader->ReadRecordHeader(in, &header) < 0) return B_ERROR;
    if (header.type == kEndRecord) return 0;
    int64 value = 0;
    int32 status;
    // A known tag counts only on a number record; with another type it becomes 0 and the record is
    // skipped. This first switch consumes the data in every case, so that the next header is read
    // at a record boundary.
    switch (header.type == kNumberRecord ? header.tag : 0) {
      case 'FVer':
      case 'AFla':
      case 'FSiz':
      case 'COff':
      case 'AOff':
        status = fReader->ReadNumber(in, &header, &value);
        break;
      default:
        status = fReader->SkipData(in, &header);
        break;
    }
    if (status < 0) return status;
    // The value is stored only now, after the read is known to have succeeded.
    switch (header.type == kNumberRecord ? header.tag : 0) {
      case 'FVer':
        fFormatVersion = (int32)value;
        break;
      case 'AFla':
        fArchiveFlags = (uint32)value;
        break;
      case 'FSiz':
        fDataSize = value;
        break;
      case 'COff':
        fCatalogOffset = value;
        break;
      case 'AOff':
        fAttributesOffset = value;
        break;
      default:
        break;
    }
  }
}

// The package of a self-extracting installer starts at the big-endian
// offset in its resource 'INsz' id 0, which must lie inside the file.
bool InstallPack::_ReadPackageStart() {
  BResources resources(fFile);
  uint8 start[4];
  off_t fileSize = 0;
  if (resources.InitCheck() != B_OK ||
      resources.ReadResource('INsz', 0, start, 0, sizeof(start)) != (ssize_t)sizeof(start) ||
      fFile->GetSize(&fileSize) != B_OK) {
    doFatal("Could not read the size resource.");
    return false;
  }
  // The bytes are widened to uint32 before the shift, so a first byte of 0x80 or more does not
  // overflow a signed int and the start cannot become negative. Bytes 00 01 02 03 give 66051.
  fPackageStart = (int64)(((uint32)start[0] << 24) | ((uint32)start[1] << 16) |
                          ((uint32)start[2] << 8) | start[3]);
  if (fPackageStart > fileSize) {
    doFatal("Could not read the size resource.");
    return false;
  }
  return true;
}

bool InstallPack::_Validate() {
  FileIO in(fFile);
  char text[512];
  uint8 magic[8];
  if (fFile->Seek(fPackageStart, SEEK_SET) < 0) return false;
  ssize_t got = fFile->Read(magic, sizeof(magic));
  if (got != (ssize_t)sizeof(magic)) {
    // A short read sets no error code of its own, so it is reported as B_IO_ERROR; a negative
    // count already is the error.
    snprintf(text, sizeof(text), "Could not read complete file header (%s).",
             status_text(got < 0 ? (int32)got : B_IO_ERROR));
    doFatal(text);
    return false;
  }
  for (const MagicCheck& check : kMagicChecks) {
    // Comparing the match with failWhenEqual covers both kinds of row. For {3, 0x1A, false}, a
    // byte 3 of 0x1A gives true == false, so the row passes; for {7, 0x0A, true}, a byte 7 of 0x0A
    // gives true == true and fails.
    bool bad = check.at == 0 ? memcmp(magic, "ZiD", 3) != 0
                             : (magic[check.at] == check.value) == check.failWhenEqual;
    if (bad) {
      doFatal(check.text);
      return false;
    }
  }
  if (_ReadHeader(&in) < 0) return false;
  off_t fileSize = 0;
  if (fFile->GetSize(&fileSize) != B_OK) return false;
  // The size is counted from the package start, so the program in front of a self-extracting
  // package is left out. With a 10000-byte file and a start of 4000, 6000 bytes are available: a
  // stated size of 6500 is refused, while 5000 passes, as extra bytes at the end are allowed.
  int64 available = fileSize - fPackageStart;
  if (available < fDataSize) {
    char sizes[128];
    snprintf(sizes, sizeof(sizes), "(%" PRId64 " expected, %" PRId64 " current)", fDataSize,
             available);
    snprintf(text, sizeof(text), "The archive data size is incorrect.\n%s", sizes);
    doFatal(text);
    return false;
  }
  bool supported = false;
  for (int32 version : kSupportedFormatVersions) supported = supported || version == fFormatVersion;
  if (!supported) {
    doFatal(
        "This package file contains a newer format than is supported by this version of "
        "Vantreel.  Please upgrade to the latest version of Vantreel and then try to "
        "install this package again.\n\nUpdated versions of Vantreel are available from "
        "the publisher of this package.");
    return false;
  }
  // From here on both offsets count from the start of the file, so readers seek to them directly.
  // A start of 4096 and a stored offset of 1000 give 5096. Item offsets are not converted;
  // ExtractFile adds the start itself.
  fCatalogOffset += fPackageStart;
  fAttributesOffset += fPackageStart;
  return true;
}

// Reads a string record's text (null on failure).
static int32 ReadText(SPackData* reader, PositionIO* in, const record_header* header, char** text) {
  if (header->type != kStringRecord) return reader->SkipData(in, header);
  char* value = nullptr;
  if (reader->ReadString(in, &value, kMaxPackageText) < 0) return B_ERROR;
  // The old text is released only after the new one was read, so a repeated tag replaces the text
  // without leaking it. A record of another type was skipped above and leaves the text as it was.
  free(*text);
  *text = value;
  return 0;
}

// Decodes a binary record into a NUL-terminated block (absent when its
// first byte is NUL or it is empty).
static int32 ReadBlock(SPackData* reader, PositionIO* in, const record_header* header, char** block,
                       uint32* size) {
  if (header->type != kBinaryRecord) return reader->SkipData(in, header);
  MMallocIO data;
  int32 status = reader->ReadBin(&data, in, 0, nullptr, kMaxAttributeData);
  char nul = 0;
  // The NUL goes behind the last byte and makes Size() one larger, which is why the tests below
  // use 1 rather than 0. Three bytes of text give Size() 4 and a reported size of 3; an empty
  // record gives 1 and counts as absent.
  if (status < 0 || data.WriteAt(data.Size(), &nul, 1) != 1)
    return status < 0 ? status : B_NO_MEMORY;
  free(*block);
  *block = nullptr;
  *size = 0;
  if (data.Size() > 1 && data.Buffer()[0] != 0) {
    // The buffer changes hands here: *block now owns it, and `data` must not free it when it goes
    // out of scope.
    data.SetDispose(false);
    *block = data.Buffer();
    *size = data.Size() - 1;
  }
  return 0;
}

// A record of another type is skipped and *value stays as it was, so callers set their default
// beforehand.
static int32 ReadValue(SPackData* reader, PositionIO* in, const record_header* header,
                       int64* value) {
  if (header->type != kNumberRecord) return reader->SkipData(in, header);
  return reader->ReadNumber(in, header, value);
}

// Opens the file itself and leaves it open on return. On an error the fields read so far stay in
// `attributes`, whose destructor releases them.
int32 InstallPack::NewReadAttributes(PackAttrib* attributes) {
  if (SetFile()) return B_ERROR;
  FileIO in(fFile);
  record_header header;
  if (fFile->Seek(fAttributesOffset, SEEK_SET) < 0 || fReader->ReadRecordHeader(&in, &header) < 0 ||
      header.tag != 'PkgA' || header.type != kContainerRecord)
    return B_ERROR;
  for (;;) {
    // Running out of data before the end record is an error, so a truncated attribute block is not
    // taken as complete.
    if (fReader->ReadRecordHeader(&in, &header) < 0) return B_ERROR;
    if (header.type == kEndRecord) return 0;
    bool container = header.type == kContainerRecord;
    // Reset for each record, so a flag whose record has the wrong type becomes false instead of
    // taking the number of an earlier record.
    int64 value = 0;
    int32 status;
    switch (header.tag) {
      case 1:
        // The list readers open no file and seek nowhere: they go on from the position just behind
        // this container's header and stop behind its end record, where this loop continues.
        status =
            container ? ReadMasterGroupList(attributes->groups) : fReader->SkipData(&in, &header);
        break;
      case 2:
        status =
            container ? ReadViewGroupList(attributes->groups) : fReader->SkipData(&in, &header);
        break;
      case 3:
        status = container ? ReadDefaultDestList(&attributes->defaultDests)
                           : fReader->SkipData(&in, &header);
        break;
      case 4:
        status = container ? ReadCustomDestList(&attributes->customDests)
                           : fReader->SkipData(&in, &header);
        break;
      case 5:
        status = ReadText(fReader, &in, &header, &attributes->description);
        break;
      case 6:
        status = ReadValue(fReader, &in, &header, &value);
        attributes->createTopFolder = value != 0;
        break;
      case 7:
        status = ReadBlock(fReader, &in, &header, &attributes->licence, &attributes->licenceSize);
        break;
      case 10: {
        // The size is dropped because the help text is used as a NUL-terminated string.
        uint32 size = 0;
        status = ReadBlock(fReader, &in, &header, &attributes->help, &size);
        break;
      }
      case 12:
        status = ReadValue(fReader, &in, &header, &value);
        attributes->folderChoosable = value != 0;
        break;
      case 13:
        status = ReadText(fReader, &in, &header, &attributes->name);
        break;
      case 14:
        status = ReadText(fReader, &in, &header, &attributes->text14);
        break;
      case 15:
        status = ReadText(fReader, &in, &header, &attributes->text15);
        break;
      case 17:
        status = ReadText(fReader, &in, &header, &attributes->text17);
        break;
      case 16:
        status = ReadValue(fReader, &in, &header, &value);
        attributes->value16 = (int32)value;
        break;
      case 19:
        status = ReadValue(fReader, &in, &header, &value);
        // One number carries several flags: bit 3 goes to scriptFailureFails, bits 1 and 2 stay in
        // place in flags19. A value of 10 gives true and 2; a value of 14 gives true and 6.
        attributes->scriptFailureFails = (value & 8) != 0;
        attributes->flags19 = (int32)(value & 6);
        break;
      case 21:
        status = ReadBlock(fReader, &in, &header, &attributes->licenceStyles,
                           &attributes->licenceStylesSize);
        break;
      default:
        status = fReader->SkipData(&in, &header);
        break;
    }
    if (status < 0) return status;
  }
}

// The children of a container whose header was read, one by one, until
// its end record; `child` handles each and returns a status.
template <typename Handler>
static int32 ReadChildren(SPackData* reader, PositionIO* in, Handler child) {
  record_header header;
  for (;;) {
    if (reader->ReadRecordHeader(in, &header) < 0) return B_ERROR;
    if (header.type == kEndRecord) return 0;
    // The handler must consume the whole record, including a container's children and end record.
    // Otherwise the next header would be read from the middle of its data, or the inner end record
    // would end this loop early.
    int32 status = child(header);
    if (status < 0) return status;
  }
}

// Groups over the limit are still read to their end, so the rest of the attributes can follow, and
// they do not make the read fail. A package with 35 groups keeps 32 and shows one message.
int32 InstallPack::ReadMasterGroupList(GroupList* groups) {
  FileIO in(fFile);
  bool refused = false;
  return ReadChildren(fReader, &in, [&](const record_header& header) -> int32 {
    if (header.tag != 'IGrp' || header.type != kContainerRecord)
      return fReader->SkipData(&in, &header);
    char* name = nullptr;
    char* description = nullptr;
    char* help = nullptr;
    int32 status = ReadChildren(fReader, &in, [&](const record_header& field) -> int32 {
      switch (field.tag) {
        case 'GrpN':
          return ReadText(fReader, &in, &field, &name);
        case 'GrpD':
          return ReadText(fReader, &in, &field, &description);
        case 'GrHt':
          return ReadText(fReader, &in, &field, &help);
        default:
          return fReader->SkipData(&in, &field);
      }
    });
    // Nothing has been handed over yet, so the texts collected for this group are still freed
    // here.
    if (status < 0) {
      free(name);
      free(description);
      free(help);
      return status;
    }
    // AppendMasterGroup takes the three texts even when it refuses the group, so they must not be
    // freed after this call. A missing name or description gets an allocated text, while a missing
    // help stays null.
    if (!groups->AppendMasterGroup(name != nullptr ? name : strdup(""),
                                   description != nullptr ? description : strdup(""), help) &&
        !refused) {
      // Once per package, however many groups it has too many.
      doError(kGroupLimitText);
      refused = true;
    }
    return 0;
  });
}

// AppendViewRow accepts only groups that already exist, so the group list has to be read before
// this one; rows naming a later group are left out.
int32 InstallPack::ReadViewGroupList(GroupList* groups) {
  FileIO in(fFile);
  return ReadChildren(fReader, &in, [&](const record_header& header) -> int32 {
    if (header.tag != 'GrId' || header.type != kNumberRecord)
      return fReader->SkipData(&in, &header);
    int64 index;
    if (fReader->ReadNumber(&in, &header, &index) < 0) return B_ERROR;
    // The range is tested on the 64-bit value, before the cast: 4294967296 would otherwise turn
    // into 0 and name the first group.
    if (index >= -1 && index < kMaxGroups) groups->AppendViewRow((int32)index);
    return 0;
  });
}

// An entry exists only once its path was read. A code in front of the path is therefore ignored, a
// second path starts the entry afresh with kPathDestination, and an entry without a path is not
// added.
int32 InstallPack::ReadDefaultDestList(RList<DestItem*>* list) {
  FileIO in(fFile);
  return ReadChildren(fReader, &in, [&](const record_header& header) -> int32 {
    if (header.tag != 'DPat' || header.type != kContainerRecord)
      return fReader->SkipData(&in, &header);
    DestItem* item = nullptr;
    int32 status = ReadChildren(fReader, &in, [&](const record_header& field) -> int32 {
      if (field.tag == 'PaNa' && field.type == kStringRecord) {
        char* path = nullptr;
        if (ReadText(fReader, &in, &field, &path) < 0) return B_ERROR;
        delete item;
        // DestItem copies the path, so the text just read is freed here.
        item = new DestItem(path, kPathDestination);
        free(path);
        return 0;
      }
      if (field.tag == 'FDst' && field.type == kNumberRecord) {
        int64 code;
        if (fReader->ReadNumber(&in, &field, &code) < 0) return B_ERROR;
        if (item != nullptr) item->code = (int32)code;
        return 0;
      }
      return fReader->SkipData(&in, &field);
    });
    if (status < 0) {
      delete item;
      return status;
    }
    if (item != nullptr) list->AddItem(item);
    return 0;
  });
}

// Collects all fields of an entry before deciding what to build, so their order does not matter.
// Both kinds go into one list in package order, and an entry lacking a required text is left out
// without an error.
int32 InstallPack::ReadCustomDestList(RList<DestItem*>* list) {
  FileIO in(fFile);
  return ReadChildren(fReader, &in, [&](const record_header& header) -> int32 {
    if (header.type != kContainerRecord || (header.tag != 'DPat' && header.tag != 'DQue'))
      return fReader->SkipData(&in, &header);
    char* path = nullptr;
    char* title = nullptr;
    char* signature = nullptr;
    // A query entry that states no size keeps 0.
    int64 size = 0;
    int32 status = ReadChildren(fReader, &in, [&](const record_header& field) -> int32 {
      switch (field.tag) {
        case 'PaNa':
          return ReadText(fReader, &in, &field, &path);
        case 'DQTi':
          return ReadText(fReader, &in, &field, &title);
        case 'DQMi':
          return ReadText(fReader, &in, &field, &signature);
        case 'DQSz':
          return ReadValue(fReader, &in, &field, &size);
        default:
          return fReader->SkipData(&in, &field);
      }
    });
    if (status == 0 && header.tag == 'DPat' && path != nullptr)
      list->AddItem(new DestItem(path, kPathDestination));
    if (status == 0 && header.tag == 'DQue' && title != nullptr && signature != nullptr)
      list->AddItem(new FindItem(title, size, signature));
    // The entries made their own copies, so the texts are freed on success, on failure and when no
    // entry was built.
    free(path);
    free(title);
    free(signature);
    return status;
  });
}

// `offset` counts from the package start, unlike CatalogOffset(), which already includes it;
// passing an absolute offset would add the start twice. The file must be open, and the call moves
// its read position, so a caller walking other records has to seek back afterwards.
int32 InstallPack::ExtractFile(BNode* node, int64 offset) {
  if (fFile == nullptr || fReader == nullptr || offset < 0) return B_ERROR;
  if (fFile->Seek(fPackageStart + offset, SEEK_SET) < 0) return B_ERROR;
  ReadAheadIO in(fFile);
  return fReader->ExtractNode(&in, node);
}
