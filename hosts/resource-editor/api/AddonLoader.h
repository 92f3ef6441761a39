// ResourceAddonLoader: loads resource-editor add-ons (shared objects with
// make_nth_resourcer), keeps the add-on objects they make and picks the
// add-on that rates an item highest.
//
// Ownership: the loader owns the add-on objects and the loaded images; it
// deletes the objects before it unloads the images, so editors made by the
// add-ons must be deleted before the loader. Failures leave nothing loaded
// for that file: B_ERROR when it is not a loadable shared object,
// B_MISSING_SYMBOL without make_nth_resourcer.
#pragma once

#include <ResourceAddon.h>

#include <memory>
#include <string>
#include <vector>

class ResourceAddonLoader {
 public:
  explicit ResourceAddonLoader(BResourceCollection* collection);
  ~ResourceAddonLoader();
  ResourceAddonLoader(const ResourceAddonLoader&) = delete;
  ResourceAddonLoader& operator=(const ResourceAddonLoader&) = delete;

  // Every object of the add-on (n = 0, 1, ... until null; at most 64).
  status_t Load(const char* path);
  // Every regular file of the folder, in name order; how many loaded.
  int32 LoadFolder(const char* path);
  // An object made in this process (the add-on linked in), taken over.
  void Adopt(BResourceAddon* addon);

  int32 CountAddons() const { return (int32)fAddons.size(); }
  BResourceAddon* AddonAt(int32 index) const;
  // The add-on whose quality for the item is highest and not negative
  // (precise or quick rating); null when every add-on declines. Call it
  // under the collection's read lock.
  BResourceAddon* BestFor(const BResourceItem* item, bool precise) const;
  // The texts of the last failure (dlerror), empty when none.
  const std::string& LastError() const { return fError; }

 private:
  BResourceAddonArgs fArgs;
  std::vector<void*> fImages;
  std::vector<std::unique_ptr<BResourceAddon>> fAddons;
  std::string fError;
};
