// The package database: one record file per installed package in
// "home/config/settings/packages" below a volume's root, named
// <package><version>".db" and typed "application/x-qorel-IPkg". A record
// file is a resource file: the package data (a flattened message) in
// resource 'IPkd' 0 and the stored update offers in 'IPku' 0. Records are
// listed across volumes, found by name, version and developer, and
// compared by release date. Records that do not read are passed over.
// Not thread-safe.
#pragma once

#include "Upgrades.h"

#include <Directory.h>
#include <Entry.h>
#include <Message.h>
#include <Volume.h>

extern const char kPackageDBFolder[];
extern const char kPackageRecordType[];
const type_code kPackageDataResource = 'IPkd';
const type_code kPackageOffersResource = 'IPku';

// What ReadPackage and WritePackage move.
enum { kPackageData = 1, kPackageOffers = 2 };

class PackageItem {
 public:
  // New package data with every field at its default.
  PackageItem();

  // The offers, loaded from the stored offers message on first use.
  UpgradeItemList* Updates();

  entry_ref fileRef;      // the record file (set by the database)
  BMessage data;          // "package", "version", "developer", ...
  BMessage storedOffers;  // the offers as stored
  bool converted;         // read from the old attribute form
  bool offersLoaded;

 private:
  UpgradeItemList fOffers;
};

class PackageDB : public BVolumeRoster {
 public:
  PackageDB();

  void Rewind();
  // The database folder of that volume: 0 when it exists as a folder.
  int32 DBDir(BEntry* result, int32 volume);
  bool HasDB(int32 volume);
  int32 CreateDB(int32 volume, BEntry* result);

  // The next readable record (with a volume only that volume's folder);
  // 0, or a negative status at the end.
  int32 GetNextPackage(PackageItem* item, int32 flags, int32 volume = -1);
  int32 ReadPackage(PackageItem* item, BEntry* file, int32 flags);
  int32 WritePackage(PackageItem* item, int32 flags);
  // Volume -1: the boot volume.
  int32 AddPackage(PackageItem* item, int32 volume = -1);
  int32 FindPackage(PackageItem* result, const char* name, const char* version,
                    const char* developer, int32 volume = -1);
  // The record of that name (and developer) released last before `date`.
  int32 FindNextOlderVersion(PackageItem* result, const char* name, const char* developer,
                             int32 date, int32 volume = -1);
  int32 CountPackages() { return 0; }
  int32 RemovePackage(PackageItem*, int32) { return -1; }

 private:
  bool _NextFolder(int32 volume);

  BDirectory fFolder;
  bool fRestart;
  bool fHasFolder;
};

// An old package name's new name, media type, software type and "vid";
// false when the table has no such name (compared ignoring case).
bool MapOldPackageName(const char* oldName, const char** newName, int32* mediaType, int32* softType,
                       const char** vid);
