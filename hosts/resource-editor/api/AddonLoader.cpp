// Loading resource-editor add-ons with dlopen and rating items.
#include <AddonLoader.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>

ResourceAddonLoader::ResourceAddonLoader(BResourceCollection* collection) : fArgs(collection) {}

ResourceAddonLoader::~ResourceAddonLoader() {
  // Members are destroyed only after this body, so without the clear the add-on objects would be
  // deleted after dlclose, when the code of their destructors is already unloaded.
  fAddons.clear();
  for (void* image : fImages) dlclose(image);
}

status_t ResourceAddonLoader::Load(const char* path) {
  // RTLD_NOW makes an unresolved symbol fail here instead of at some later call; RTLD_LOCAL keeps
  // one add-on's symbols from satisfying another's.
  void* image = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (image == nullptr) {
    const char* text = dlerror();
    fError = text != nullptr ? text : "";
    return B_ERROR;
  }
  auto make = reinterpret_cast<make_nth_resourcer_func>(dlsym(image, "make_nth_resourcer"));
  if (make == nullptr) {
    fError = "no make_nth_resourcer";
    dlclose(image);
    return B_MISSING_SYMBOL;
  }
  // The image is kept even when make gives null for n = 0; such a file counts as loaded but adds
  // no objects.
  fImages.push_back(image);
  for (int32 n = 0; n < 64; n++) {
    BResourceAddon* addon = make(n, image, fArgs);
    if (addon == nullptr) break;
    fAddons.emplace_back(addon);
  }
  return B_OK;
}

int32 ResourceAddonLoader::LoadFolder(const char* path) {
  DIR* dir = opendir(path);
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string file = std::string(path) + "/" + entry->d_name;
    struct stat info;
    if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(file);
  }
  closedir(dir);
  // readdir promises no order; sorting fixes the order of fAddons, which settles ties in BestFor.
  std::sort(names.begin(), names.end());
  int32 loaded = 0;
  for (const std::string& name : names)
    if (Load(name.c_str()) == B_OK) loaded++;
  return loaded;
}

void ResourceAddonLoader::Adopt(BResourceAddon* addon) {
  if (addon != nullptr) fAddons.emplace_back(addon);
}

BResourceAddon* ResourceAddonLoader::AddonAt(int32 index) const {
  return index >= 0 && index < CountAddons() ? fAddons[(size_t)index].get() : nullptr;
}

BResourceAddon* ResourceAddonLoader::BestFor(const BResourceItem* item, bool precise) const {
  if (item == nullptr) return nullptr;
  BResourceAddon* best = nullptr;
  float bestQuality = -1;
  for (const auto& addon : fAddons) {
    const float quality = precise ? addon->PreciseQuality(item) : addon->QuickQuality(item);
    // Strictly greater, so the first of equal ratings wins: 0.3, 0.7, 0.7 picks the second add-on.
    // A rating of 0 still beats the starting -1.
    if (quality >= 0 && quality > bestQuality) {
      best = addon.get();
      bestQuality = quality;
    }
  }
  return best;
}
