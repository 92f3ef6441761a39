// A package record file of any content in a volume's package database, as
// the installer's manager lists, searches and updates it: a record that does
// not read is passed over and left byte for byte; one that reads is written
// back losing none of its other resources, and reads back the same.
#include "PackageDB.h"
#include "fuzzsupport.h"

#include <Path.h>
#include <Volume.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string record;
  static int32 device = [] {
    SetAlertSink(SilentSink);
    platform::FakeVolume fake;
    fake.folder = ScratchFolder();
    const int32 added = platform::add_fake_volume(fake);
    PackageDB db;
    BEntry folder;
    if (db.CreateDB(added, &folder) != 0) abort();
    BPath path;
    folder.GetPath(&path);
    record = std::string(path.Path()) + "/Fuzz1.0.db";
    return added;
  }();
  const std::string before((const char*)data, size);
  WriteScratch(record, data, size);

  PackageDB db;
  PackageItem item;
  if (db.GetNextPackage(&item, kPackageData | kPackageOffers, device) != 0) {
    if (ReadScratch(record) != before) abort();
    return 0;
  }
  // What the manager shows: the name, the offers, a search by name.
  const char* name = "";
  item.data.FindString("package", &name);
  UpgradeItemList* offers = item.Updates();
  (void)offers->CountItems();
  PackageItem found;
  db.FindPackage(&found, name, nullptr, nullptr, device);
  db.FindNextOlderVersion(&found, name, nullptr, 0x7fffffff, device);

  const BMessage data0 = item.data;
  if (db.WritePackage(&item, kPackageData | kPackageOffers) == 0) {
    if (!NothingLost(before, ReadScratch(record), {kPackageDataResource, kPackageOffersResource}))
      abort();
    db.Rewind();
    PackageItem back;
    if (db.GetNextPackage(&back, kPackageData, device) != 0 || !SameFields(data0, back.data))
      abort();
  }
  return 0;
}
