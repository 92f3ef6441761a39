// The package file reader InstallPack: locating and validating a package
// (magic, "PhIn" header, size, format version), reading the package
// attributes "PkgA" into PackAttrib (groups, group order, destinations,
// texts and flags), and restoring an item's stored node. Also the group
// list and the destination entries that the attributes hold.
//
// Failures of the constructor are shown through doFatal and leave the
// reader without an entry. The readers check every record against what
// they allow: binary texts are capped at kMaxAttributeData, strings at
// kMaxPackageText, and a package names at most kMaxGroups groups.
#pragma once

#include "RList.h"
#include "SPackData.h"

#include <Entry.h>
#include <File.h>
#include <Locker.h>

const int32 kMaxGroups = 32;
// Rows a package's group view may list: each group once and a separator
// on either side of it, twice over; further rows are left out.
const int32 kMaxViewRows = 4 * kMaxGroups;
const uint32 kMaxPackageText = 1024 * 1024;
// The destination code of an entry given by its path.
const int32 kPathDestination = -1000;

// The format versions this reader accepts, in one table for code and tests.
const int32 kSupportedFormatVersions[] = {1, 2};

class GroupItem {
 public:
  GroupItem(char* name, char* description, char* help);  // takes the texts
  ~GroupItem();
  GroupItem(const GroupItem&) = delete;
  GroupItem& operator=(const GroupItem&) = delete;

  char* name;
  char* description;
  char* help;  // null: none
};

// One row of the groups list: a group's index, or -1 for a separator.
struct IndexItem {
  bool selected;
  int32 index;
};

class GroupList : public BLocker {
 public:
  GroupList();
  ~GroupList() override;

  // Shows the limit message and adds nothing once kMaxGroups exist;
  // otherwise appends the group with its row. False when refused.
  bool AddGroup(const char* name);
  void AddSeparator();
  // The row of a group (-1 when none).
  int32 ViewIndexFor(int32 group);
  void SetName(int32 row, const char* name);
  void DeSelectAll();

  // Reading a package: a group without a row (false past kMaxGroups; takes
  // the texts either way), and a row (none for an index naming no group,
  // nor past kMaxViewRows rows).
  bool AppendMasterGroup(char* name, char* description, char* help);
  void AppendViewRow(int32 index);

  int32 CountGroups() { return fMaster.CountItems(); }
  GroupItem* GroupAt(int32 i) { return fMaster.ItemAt(i); }
  int32 CountRows() { return fRows.CountItems(); }
  IndexItem* RowAt(int32 i) { return fRows.ItemAt(i); }

 private:
  RList<GroupItem*> fMaster;
  RList<int32> fGroupToRow;
  RList<IndexItem*> fRows;
};

// A destination of the package: a path, or (code >= 0) a platform folder.
class DestItem {
 public:
  DestItem(const char* path, int32 code);
  virtual ~DestItem();
  DestItem(const DestItem&) = delete;
  DestItem& operator=(const DestItem&) = delete;

  char* path;
  int32 code;
};

// A custom destination found by a query: the folder of an application
// with that signature, or of a file of that size.
class FindItem : public DestItem {
 public:
  FindItem(const char* title, int64 size, const char* signature);
  ~FindItem() override;

  char* title;
  int64 size;
  char* signature;
};

struct PackAttrib {
  PackAttrib();
  ~PackAttrib();
  PackAttrib(const PackAttrib&) = delete;
  PackAttrib& operator=(const PackAttrib&) = delete;

  GroupList* groups;
  RList<DestItem*> defaultDests;
  RList<DestItem*> customDests;
  bool createTopFolder;  // tag 6
  bool folderChoosable;  // tag 12
  int32 itemCapacity;
  uint32 installFolderGroups;
  char* licence;  // NUL-terminated; null when absent
  uint32 licenceSize;
  char* licenceStyles;
  uint32 licenceStylesSize;
  char* description;        // tag 5
  char* help;               // tag 10, NUL-terminated
  bool scriptFailureFails;  // tag 19 bit 3
  char* name;               // tag 13
  char* text14;
  char* text15;
  char* text17;
  int32 value16;
  int32 flags19;  // bits 1 and 2
};

class InstallPack {
 public:
  // A plain package file (start 0), or the self-extracting form whose
  // start is the big-endian offset in the resource 'INsz' id 0.
  InstallPack(const entry_ref& file, bool selfExtracting);
  InstallPack();
  ~InstallPack();
  InstallPack(const InstallPack&) = delete;
  InstallPack& operator=(const InstallPack&) = delete;

  // Null when the package cannot be used.
  BEntry* Entry() const { return fEntry; }
  // True when the open failed.
  bool SetFile();
  void ClearFile();
  BFile* File() const { return fFile; }
  SPackData* Reader() const { return fReader; }
  void SetProgressSink(ProgressSink* progress);

  uint32 ArchiveFlags() const { return fArchiveFlags; }
  int64 PackageStart() const { return fPackageStart; }
  int64 CatalogOffset() const { return fCatalogOffset; }
  int32 FormatVersion() const { return fFormatVersion; }

  int32 NewReadAttributes(PackAttrib* attributes);
  int32 ReadMasterGroupList(GroupList* groups);
  int32 ReadViewGroupList(GroupList* groups);
  int32 ReadDefaultDestList(RList<DestItem*>* list);
  int32 ReadCustomDestList(RList<DestItem*>* list);

  // Restores the node stored at `offset` (from the package start).
  int32 ExtractFile(BNode* node, int64 offset);

  int32 BeginDecompression() { return 0; }
  int32 EndDecompression() { return 0; }
  int32 ResetDecompress() { return 0; }

 private:
  bool _ReadPackageStart();
  bool _Validate();
  int32 _ReadHeader(FileIO* in);

  uint32 fArchiveFlags;
  int64 fPackageStart;
  int64 fAttributesOffset;
  int64 fCatalogOffset;
  ProgressSink* fProgress;
  BEntry* fEntry;
  BFile* fFile;
  SPackData* fReader;
  int32 fFormatVersion;
  int64 fDataSize;
};

// The magic at the package start.
extern const uint8 kPackageMagic[8];
