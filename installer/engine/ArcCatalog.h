// The package catalogue: the item records (folder, file, link, patch,
// script) that ArcCatalog reads one at a time straight from the package
// file, the walk over the folder tree, and the item table of the install
// window (BuildGroupList).
//
// Every item is checked as it is read: its name must be 1 to 255 bytes,
// not "." or "..", without "/" or NUL, and its replace policy 0 to 10;
// otherwise GetItemData/GetFolderData report kCatalogFormatError with the
// record fully read (the item as read, for naming it; never installed), so
// the walk can go on (Continue) or stop (Cancel).
#pragma once

#include "InstallPack.h"

#include <fcntl.h>

class BDirectory;
class BEntry;
class DestManager;

// Item kinds returned by the walk.
enum {
  kCatalogEnd = 0,
  kFileItem = 1,
  kFolderItem = 2,
  kPatchItem = 3,
  kScriptItem = 4,
  kLinkItem = 5
};

// A malformed item (the record was read to its end).
const int32 kCatalogFormatError = B_BAD_VALUE;
// Folders nest at most this deep; a deeper walk fails.
const int32 kMaxFolderDepth = 64;
// The platform bit of this installer.
const int32 kThisPlatform = 2;

class ArchiveItem {
 public:
  ArchiveItem();
  virtual ~ArchiveItem();
  ArchiveItem(const ArchiveItem&) = delete;
  ArchiveItem& operator=(const ArchiveItem&) = delete;

  virtual bool IsFolder() const { return false; }
  virtual void Unset();

  // Installing the item (ItemExtract.cpp). ExtractItem gives 0, B_CANCELED,
  // or a negative status that ends the install; for a folder *output is
  // the folder its contents go into (owned by the caller; null: they are
  // skipped).
  virtual int32 ExtractItem(InstallPack* package, BDirectory* parent, DestManager* dest,
                            uint32 groups, bool skip, BDirectory** output);
  // Applies the replace policy to `existing` (in `folder`): true when the
  // new entry is to be created; `skip` when the item is not installed;
  // *status becomes B_CANCELED when the user cancelled.
  virtual bool HandleExisting(BDirectory* folder, BEntry* existing, bool& skip, DestManager* dest,
                              int32* status);
  // Permissions, type refresh and times of the installed entry `name` of
  // the open folder, set through that folder's descriptor on the node
  // itself (never through a link that took its name or its folder's).
  virtual void ISetType(const BDirectory* folder, const char* name, DestManager* dest);
  // The permission bits and modification time ISetType gives the entry.
  virtual mode_t InstalledMode() const;
  virtual time_t InstalledTime() const { return modificationTime; }

  uint32 groups;
  int32 destination;
  bool custom;
  int32 replacePolicy;
  int64 size;
  int32 creationTime;
  int32 modificationTime;
  int32 platforms;
  int64 dataOffset;
  int32 permissions;
  char* name;
  int32 version[5];
};

class ArchiveFolderItem : public ArchiveItem {
 public:
  bool IsFolder() const override { return true; }
  void Unset() override;
  int32 ExtractItem(InstallPack* package, BDirectory* parent, DestManager* dest, uint32 groups,
                    bool skip, BDirectory** output) override;
  bool HandleExisting(BDirectory* folder, BEntry* existing, bool& skip, DestManager* dest,
                      int32* status) override;

  bool topLevel = false;
};

class ArchiveFileItem : public ArchiveItem {
 public:
  ~ArchiveFileItem() override;
  void Unset() override;
  int32 ExtractItem(InstallPack* package, BDirectory* parent, DestManager* dest, uint32 groups,
                    bool skip, BDirectory** output) override;
  void ISetType(const BDirectory* folder, const char* name, DestManager* dest) override;

  char* mimeType = nullptr;
};

class ArchiveLinkItem : public ArchiveItem {
 public:
  ~ArchiveLinkItem() override;
  void Unset() override;
  int32 ExtractItem(InstallPack* package, BDirectory* parent, DestManager* dest, uint32 groups,
                    bool skip, BDirectory** output) override;

  char* linkTarget = nullptr;
};

class ArchiveScriptItem : public ArchiveFileItem {
 public:
  int32 ExtractItem(InstallPack* package, BDirectory* parent, DestManager* dest, uint32 groups,
                    bool skip, BDirectory** output) override;
};

// Who an entry is: its device and inode, and its birth time (ns, -1 where
// the file system keeps none) to tell it from a later node that reused the
// number.
struct NodeIdentity {
  node_ref node;
  int64 born = -1;
  bool operator==(const NodeIdentity& other) const {
    return node == other.node && born == other.born;
  }
  bool operator!=(const NodeIdentity& other) const { return !(*this == other); }
};

// The files of one patch application, each a name in an open folder
// (AT_FDCWD: a path as given). Nothing is owned.
struct PatchFiles {
  int folder = AT_FDCWD;  // holds the file to patch and the patched file
  const char* oldName = nullptr;
  const char* newName = nullptr;
  int patchFolder = AT_FDCWD;  // holds the difference file
  const char* patchName = nullptr;
  // When set, the file to patch must be this node (the one met at the
  // patch stage); another one there is refused.
  const NodeIdentity* expected = nullptr;
};

class ArchivePatchItem : public ArchiveFileItem {
 public:
  ArchivePatchItem();
  // Copies every catalogue field (the name as a new text, the MIME type
  // not at all), the old size and the file to patch; no progress state.
  ArchivePatchItem(const ArchivePatchItem& other);
  ~ArchivePatchItem() override;
  void Unset() override;
  int32 ExtractItem(InstallPack* package, BDirectory* parent, DestManager* dest, uint32 groups,
                    bool skip, BDirectory** output) override;

  // Applies the difference file to the file to patch, writing the patched
  // file; reports progress for progressBytes in all. Each file is opened
  // as a regular file only, never through a link and without waiting on a
  // FIFO. 0, or -1 after showing why.
  int32 ApplyPatch(const PatchFiles& files, int64 progressBytes);
  // The same with each file at a path.
  int32 ApplyPatch(const char* oldPath, const char* newPath, const char* patchPath,
                   int64 progressBytes);
  // Reports progress for `consumed` bytes of the difference file.
  void AdjustProgressBar(int64 consumed);
  // Where progress goes (not owned; may be null).
  void SetProgressTarget(SPackData* target) { fProgressTarget = target; }

  mode_t InstalledMode() const override;
  time_t InstalledTime() const override;

  int64 oldSize = 0;
  entry_ref fileToPatch;         // unset until the patch stage finds it
  NodeIdentity fileToPatchNode;  // the node found there
  // Whether the catalogue gave the item a mode ("Mode") and a time
  // ("MTim"). Packages of older tools gave neither: the patched file then
  // keeps the mode of the file it patched and takes the time it is made.
  bool modeStored = false;
  bool timeStored = false;

 private:
  mode_t fPatchedMode = 0644;  // the patched file's, while ExtractItem runs
  float fProgressRatio = 0;
  SPackData* fProgressTarget = nullptr;
  int64 fReported = 0;
};

// One row of the install window's item table. Sizes stay 64-bit.
struct FileEntry {
  int64 size;
  uint32 groups;
  int32 platforms;
};

class ArcCatalog {
 public:
  ArcCatalog();
  ~ArcCatalog();
  ArcCatalog(const ArcCatalog&) = delete;
  ArcCatalog& operator=(const ArcCatalog&) = delete;

  // Opens its own handle on the package's file; false when it cannot.
  bool Set(const InstallPack* package);
  // 0 when the catalogue starts with a folder, else -1.
  int32 Rewind();
  // The kind of the next item of the current folder, kCatalogEnd at its
  // end, or a negative status (also for a folder past kMaxFolderDepth).
  int32 GetFolderItemType();
  // The folder's "FDat" fields: 0, kCatalogFormatError, or a failure
  // (-1 also when the next record is not "FDat"; *item is then null).
  int32 GetFolderData(ArchiveItem** item);
  // The fields of an item of that kind: 0, kCatalogFormatError or a failure.
  int32 GetItemData(ArchiveItem** item, int32 kind);
  int32 StartFolderGet() { return 0; }
  int32 EndFolderGet() { return 0; }
  void Unset();

 private:
  int32 _ReadFields(PositionIO* stream, ArchiveItem* item, int32 kind);

  ArchiveFileItem fFile;
  ArchiveFolderItem fFolder;
  ArchivePatchItem fPatch;
  ArchiveScriptItem fScript;
  ArchiveLinkItem fLink;
  BFile* fPackageFile;
  SPackData* fReader;
  int64 fCatalogOffset;
  int32 fDepth;  // open folders of the walk
};

// Fills the item table from the current folder of the walk (the folder's
// header read): one row per non-folder item, while there is room; the
// groups of items (and non-top folders) installed into the install folder
// (destination -1) are added to `installFolderGroups`. A full table shows
// "Error, the package contains more entries than expected." per further
// item and gives -1 at the end; a format error or failure ends the walk.
int32 BuildGroupList(ArcCatalog* catalog, FileEntry** cursor, FileEntry* end, bool topLevel,
                     uint32& installFolderGroups);
