// The package database: record files across volumes, read, written and
// searched.
#include "PackageDB.h"

#include "DestManager.h"
#include "SPackData.h"
#include "SettingsManager.h"

#include <File.h>
#include <NodeInfo.h>
#include <Path.h>

#include <string.h>
#include <strings.h>

#include <string>

// Keeps package records as resource files in one folder per volume, and lists and searches them
// with a single cursor. Rewind resets that cursor; GetNextPackage then steps through the current
// folder and asks _NextFolder for another volume when it runs out. The searches rewind and drive
// the same cursor, so they end any listing in progress on the same object. AddPackage works out a
// record's file name, sets the item's fileRef and passes on to WritePackage, which needs that
// reference.
const char kPackageDBFolder[] = "home/config/settings/packages";
const char kPackageRecordType[] = "application/x-qorel-IPkg";

namespace {

// The strings are literals, so the pointers MapOldPackageName hands out stay valid for the whole
// run and must not be freed.
struct OldName {
  const char* oldName;
  const char* newName;
  int32 mediaType;
  int32 softType;
  const char* vid;
};

// Packages renamed since their first releases.
const OldName kOldNames[] = {
    {"QorelWrite", "Qorel Write", 1, 2, "100"},
    {"QorelPaint Lite", "Qorel Paint", 1, 3, "101"},
    {"Vantreel Demo", "Vantreel", 2, 1, "102"},
};

// The record's message in resource `type` 0; false when it is missing or
// not a message.
bool readMessage(BFile* file, type_code type, BMessage* message) {
  SResIO resource;
  return resource.SetTo(file, type, 0) == B_OK && resource.ReadMessage(message) == B_OK;
}

bool writeMessage(BFile* file, type_code type, const BMessage& message) {
  SResIO resource;
  return resource.SetTo(file, type, 0) == B_OK && resource.WriteMessage(message) == B_OK;
}

bool sameText(const BMessage& data, const char* field, const char* want, bool ignoreCase) {
  const char* have = "";
  data.FindString(field, &have);
  return ignoreCase ? strcasecmp(have, want) == 0 : strcmp(have, want) == 0;
}

}  // namespace

// "upservice" is the one flag that starts as true. The offers start unloaded with an empty stored
// message, so Updates works on a new item too.
PackageItem::PackageItem() : converted(false), offersLoaded(false) {
  for (const char* name :
       {"package", "version", "developer", "description", "platforms", "languages"})
    data.AddString(name, "");
  for (const char* name : {"mediatype", "softtype", "releasedate", "purchasedate", "installdate"})
    data.AddInt32(name, 0);
  data.AddInt64("installsize", 0);
  data.AddString("pid", "");
  data.AddString("vid", "");
  data.AddBool("upservice", true);
}

// After the first call, changes to storedOffers are not picked up until ReadPackage clears
// offersLoaded again.
UpgradeItemList* PackageItem::Updates() {
  if (!offersLoaded) {
    fOffers.SetTo(&storedOffers);
    offersLoaded = true;
  }
  return &fOffers;
}

PackageDB::PackageDB() { Rewind(); }

// The roster and the folder cursor must be reset together: fRestart makes the next GetNextPackage
// choose a folder before it reads any entry.
void PackageDB::Rewind() {
  BVolumeRoster::Rewind();
  fRestart = true;
  fHasFolder = false;
  fFolder.Unset();
}

// A null result only tests for the folder, as HasDB does. A plain file at that path counts as no
// database.
int32 PackageDB::DBDir(BEntry* result, int32 volume) {
  BVolume target((int32)volume);
  BDirectory root;
  if (target.GetRootDirectory(&root) != B_OK) return -1;
  BEntry entry;
  if (root.FindEntry(kPackageDBFolder, &entry) != B_OK || !entry.IsDirectory()) return -1;
  if (result != nullptr) *result = entry;
  return 0;
}

bool PackageDB::HasDB(int32 volume) { return DBDir(nullptr, volume) == 0; }

int32 PackageDB::CreateDB(int32 volume, BEntry* result) {
  BVolume target((int32)volume);
  BDirectory root;
  if (target.GetRootDirectory(&root) != B_OK) return -1;
  return CreatePathAt(&root, kPackageDBFolder, result) == B_OK ? 0 : -1;
}

// Moves fFolder to the next folder to list. With a volume number there is one try per Rewind;
// otherwise each call goes on through the roster from where the last one stopped, passing over
// volumes that are not persistent or have no database.
bool PackageDB::_NextFolder(int32 volume) {
  BEntry folder;
  if (volume >= 0) {
    if (!fRestart) return false;
    fRestart = false;
    fHasFolder = DBDir(&folder, volume) == 0 && fFolder.SetTo(&folder) == B_OK;
    return fHasFolder;
  }
  fRestart = false;
  BVolume next;
  while (GetNextVolume(&next) == B_OK) {
    if (!next.IsPersistent() || DBDir(&folder, next.Device()) != 0) continue;
    if (fFolder.SetTo(&folder) == B_OK) return fHasFolder = true;
  }
  return fHasFolder = false;
}

// A volume number selects the folder only on the first call after Rewind, so call Rewind before
// switching volumes. After the end, further calls keep returning -1 until then.
int32 PackageDB::GetNextPackage(PackageItem* item, int32 flags, int32 volume) {
  if (fRestart && !_NextFolder(volume)) return -1;
  for (;;) {
    BEntry entry;
    // Links are not followed here, so a link in the folder reaches ReadPackage as a link and fails
    // its IsFile check.
    while (fHasFolder && fFolder.GetNextEntry(&entry, false) == B_OK)
      if (ReadPackage(item, &entry, flags) == 0) return 0;
    if (volume >= 0 || !_NextFolder(volume)) return -1;
  }
}

int32 PackageDB::ReadPackage(PackageItem* item, BEntry* file, int32 flags) {
  BFile record(file, B_READ_ONLY);
  if (record.InitCheck() != B_OK || !file->IsFile()) return -1;
  if (flags & kPackageData) {
    BMessage stored;
    // The stored fields are merged into what the item already holds, which is why the searches use
    // a fresh PackageItem for each record.
    if (!readMessage(&record, kPackageDataResource, &stored) ||
        MergeMessage(item->data, stored) != B_OK)
      return -1;
  }
  if (flags & kPackageOffers) {
    item->storedOffers.MakeEmpty();
    // The result is ignored on purpose of the format: a record without offers is still valid and
    // leaves storedOffers empty.
    readMessage(&record, kPackageOffersResource, &item->storedOffers);
    item->offersLoaded = false;
  }
  return file->GetRef(&item->fileRef) == B_OK ? 0 : -1;
}

// Opens an existing file and never creates one, so fileRef must already name a record. The parts
// are written in turn; a failure in the offers leaves the new package data in place.
int32 PackageDB::WritePackage(PackageItem* item, int32 flags) {
  BFile record(&item->fileRef, B_READ_WRITE);
  if (record.InitCheck() != B_OK) return -1;
  if ((flags & kPackageData) && !writeMessage(&record, kPackageDataResource, item->data)) return -1;
  if (flags & kPackageOffers) {
    BMessage offers;
    // Once loaded, the live list is the current state and is archived. Otherwise the stored
    // message goes back as it was read, without building the list.
    if (item->offersLoaded)
      item->Updates()->Archive(&offers);
    else
      offers = item->storedOffers;
    if (!writeMessage(&record, kPackageOffersResource, offers)) return -1;
  }
  BNodeInfo info(&record);
  return info.SetType(kPackageRecordType) == B_OK ? 0 : -1;
}

int32 PackageDB::AddPackage(PackageItem* item, int32 volume) {
  if (volume < 0) {
    BVolume boot;
    if (GetBootVolume(&boot) != B_OK) return -1;
    volume = boot.Device();
  }
  BEntry folderEntry;
  BDirectory folder;
  if (CreateDB(volume, &folderEntry) != 0 || folder.SetTo(&folderEntry) != B_OK) return -1;
  const char* name = "";
  const char* version = "";
  item->data.FindString("package", &name);
  item->data.FindString("version", &version);
  // Package "Vantreel" with version "1.2" gives "Vantreel1.2.db". An existing record of that name
  // is reused and its resources are written over.
  const std::string leaf = std::string(name) + version + ".db";
  // The name comes from a package: it must stay one entry of the folder.
  if (leaf.find('/') != std::string::npos || leaf == ".db" || leaf.size() > B_FILE_NAME_LENGTH - 1)
    return -1;
  BEntry record;
  // CreateFile is told to fail on an existing file, hence the test first.
  if (!folder.Contains(leaf.c_str())) {
    BFile created;
    if (folder.CreateFile(leaf.c_str(), &created, true) != B_OK) return -1;
  }
  if (folder.FindEntry(leaf.c_str(), &record) != B_OK || record.GetRef(&item->fileRef) != B_OK)
    return -1;
  return WritePackage(item, kPackageData | kPackageOffers);
}

// Returns the first match in listing order. A null version or developer matches anything; the
// version is compared with case, the names without. Only data and fileRef are copied, so result's
// offers stay as they were, and without a match result is untouched.
int32 PackageDB::FindPackage(PackageItem* result, const char* name, const char* version,
                             const char* developer, int32 volume) {
  if (name == nullptr) return -1;
  Rewind();
  for (;;) {
    PackageItem item;
    if (GetNextPackage(&item, kPackageData, volume) != 0) return -1;
    if (sameText(item.data, "package", name, true) &&
        (version == nullptr || sameText(item.data, "version", version, false)) &&
        (developer == nullptr || sameText(item.data, "developer", developer, true))) {
      result->data = item.data;
      result->fileRef = item.fileRef;
      return 0;
    }
  }
}

int32 PackageDB::FindNextOlderVersion(PackageItem* result, const char* name, const char* developer,
                                      int32 date, int32 volume) {
  if (name == nullptr) return -1;
  Rewind();
  int64 best = -1;
  for (;;) {
    PackageItem item;
    if (GetNextPackage(&item, kPackageData, volume) != 0) break;
    int32 released = 0;
    item.data.FindInt32("releasedate", &released);
    // Widened to 64 bits so that the difference of two int32 dates cannot overflow.
    const int64 before = (int64)date - released;
    // The smallest positive distance wins. With date 100 and releases at 40, 70, 100 and 120, the
    // distances are 60, 30, 0 and -20, so the record of 70 is kept. On a tie the first one found
    // stays.
    if (sameText(item.data, "package", name, true) &&
        (developer == nullptr || sameText(item.data, "developer", developer, true)) && before > 0 &&
        (best < 0 || before < best)) {
      best = before;
      result->data = item.data;
      result->fileRef = item.fileRef;
    }
  }
  return best > 0 ? 0 : -1;
}

// The whole name must match: "vantreel demo" gives "Vantreel", 2, 1 and "102". Null outputs are
// skipped, and without a match no output is written.
bool MapOldPackageName(const char* oldName, const char** newName, int32* mediaType, int32* softType,
                       const char** vid) {
  if (oldName == nullptr) return false;
  for (const OldName& row : kOldNames) {
    if (strcasecmp(row.oldName, oldName) != 0) continue;
    if (newName != nullptr) *newName = row.newName;
    if (mediaType != nullptr) *mediaType = row.mediaType;
    if (softType != nullptr) *softType = row.softType;
    if (vid != nullptr) *vid = row.vid;
    return true;
  }
  return false;
}
