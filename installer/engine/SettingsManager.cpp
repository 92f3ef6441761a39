// The package-management settings with their defaults and their file.
#include "SettingsManager.h"

#include "Alerts.h"
#include "SPackData.h"

#include <Autolock.h>
#include <Directory.h>
#include <File.h>
#include <FindDirectory.h>
#include <Path.h>
#include <Point.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Holds the settings as one message that starts out with defaults and is overlaid with what the
// file stores. The constructor fills in the defaults, finds or creates the file, and then either
// saves into a new file or merges an existing one; the destructor saves again. Reading and writing
// both open the file afresh through _OpenResource and use SResIO under the manager's lock. Because
// stored fields are merged rather than swapped in, a setting missing from the file keeps its
// default.
const char kSettingsFileName[] = "Vantreel_settings";

namespace {

// The update server the settings name until a user picks another.
const char kDefaultUpdateServer[] = "updates.example.invalid";

// Tells AddData whether all values of a field have the same size; strings, messages and raw data
// fall under the default and may vary.
bool fixedSizeType(type_code type) {
  switch (type) {
    case B_BOOL_TYPE:
    case B_POINT_TYPE:
    case B_INT8_TYPE:
    case B_DOUBLE_TYPE:
    case B_FLOAT_TYPE:
    case B_INT64_TYPE:
    case B_INT32_TYPE:
    case B_POINTER_TYPE:
    case B_RECT_TYPE:
    case B_INT16_TYPE:
      return true;
    default:
      return false;
  }
}

std::string folderPath(directory_which which, const char* append = nullptr) {
  BPath path;
  // Passing true asks for the folder to be created if needed. A failure gives an empty path, which
  // SetupDefaults stores as it is.
  if (find_directory(which, &path, true) != B_OK) return "";
  if (append != nullptr) path.Append(append);
  return path.Path();
}

}  // namespace

status_t MergeMessage(BMessage& target, const BMessage& source) {
  const char* name = nullptr;
  type_code type = 0;
  int32 count = 0;
  for (int32 i = 0; source.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
    // Removes only the value at index 0, and does so before adding, so that a lookup of a
    // single-valued setting finds the new value. If target holds A, B and source holds C, the
    // result is B, C.
    const status_t removed = target.RemoveData(name);
    // A field target lacks is simply added; any other failure leaves it out.
    if (removed != B_OK && removed != B_NAME_NOT_FOUND && removed != B_BAD_INDEX) continue;
    for (int32 j = 0; j < count; j++) {
      const void* data = nullptr;
      ssize_t size = 0;
      status_t status = source.FindData(name, type, j, &data, &size);
      if (status == B_OK) status = target.AddData(name, type, data, size, fixedSizeType(type));
      // Fields merged before the failure stay in target.
      if (status != B_OK) return status;
    }
  }
  return B_OK;
}

// The defaults come first, so each early return below still leaves a full set of settings in
// memory.
SettingsManager::SettingsManager(bool doNotSave) : fDoNotSave(doNotSave) {
  SetupDefaults();
  BPath folder;
  BDirectory directory;
  if (find_directory(B_COMMON_SETTINGS_DIRECTORY, &folder, true) != B_OK ||
      directory.SetTo(folder.Path()) != B_OK) {
    char text[64];
    snprintf(text, sizeof text, "Could not find \"%s\" folder.", "");
    doError(text);
    return;
  }
  bool created = false;
  if (!directory.Contains(kSettingsFileName)) {
    BFile file;
    if (directory.CreateFile(kSettingsFileName, &file, true) != B_OK) {
      doError("Error creating settings file. Using defaults.");
      return;
    }
    created = true;
  }
  if (directory.FindEntry(kSettingsFileName, &fEntry) != B_OK || !fEntry.IsFile()) {
    doError("Error finding settings file.");
    return;
  }
  if (created) {
    // A file just made has no settings resource yet, so reading it would fail. The defaults are
    // stored even with doNotSave, which is lifted for this one save and then put back.
    const bool keep = fDoNotSave;
    fDoNotSave = false;
    SaveSettings();
    fDoNotSave = keep;
  } else {
    ReadSettings();
  }
}

SettingsManager::~SettingsManager() { SaveSettings(); }

void SettingsManager::SetupDefaults() {
  // Seeds the process-wide random() generator, which picks the check day (0 to 6) and hour (0 to
  // 7) below.
  srandom((unsigned)time(nullptr));
  // Emptied first because the Add calls append; a second run would otherwise leave two values in
  // each field.
  fSettings.MakeEmpty();
  fSettings.AddString("download/path", folderPath(B_COMMON_DIRECTORY, "Downloads").c_str());
  fSettings.AddInt32("download/flags", 1);
  fSettings.AddInt32("comm/checkfreq", 2);
  fSettings.AddInt16("comm/checkday", (int16)(random() % 7));
  fSettings.AddInt16("comm/checkhr", (int16)(random() % 8));
  fSettings.AddBool("comm/listenerauto", false);
  fSettings.AddString("comm/servername", kDefaultUpdateServer);
  fSettings.AddString("comm/proxy", "");
  fSettings.AddInt32("comm/proxyport", 8080);
  fSettings.AddBool("install/log", true);
  fSettings.AddString("install/logpath", folderPath(B_COMMON_DIRECTORY).c_str());
  fSettings.AddBool("install/preview", true);
  fSettings.AddBool("install/usepath", false);
  fSettings.AddString("install/path", folderPath(B_APPS_DIRECTORY).c_str());
  fSettings.AddInt32("update/mode", 1);
  fSettings.AddPoint("general/setwindow", BPoint(-1, -1));
  fSettings.AddPoint("general/manwindow", BPoint(-1, -1));
  fSettings.AddInt16("general/prefpanel", 0);
  fSettings.AddInt32("logging/flags", -1);
  fSettings.AddInt32("notification/freq", 1);
}

status_t SettingsManager::_OpenResource(BFile* file, SResIO* resource, const char* failure) {
  // Opened for writing even when only reading, since SResIO needs that to store.
  status_t status = file->SetTo(&fEntry, B_READ_WRITE);
  if (status == B_OK) status = resource->SetTo(file, kSettingsResourceType, 0);
  if (status != B_OK) doError(failure);
  return status;
}

// With doNotSave this reports success without touching the file.
status_t SettingsManager::SaveSettings() {
  if (fDoNotSave) return B_OK;
  BAutolock lock(&fLock);
  BFile file;
  SResIO resource;
  status_t status = _OpenResource(&file, &resource, "Could not save settings.");
  if (status != B_OK) return status;
  status = resource.WriteMessage(fSettings);
  if (status != B_OK) {
    char text[256];
    snprintf(text, sizeof text, "Error saving settings: %s.", status_text(status));
    doError(text);
  }
  return status;
}

status_t SettingsManager::ReadSettings() {
  BAutolock lock(&fLock);
  BFile file;
  SResIO resource;
  status_t status = _OpenResource(&file, &resource, "Could not read settings file.");
  if (status != B_OK) return status;
  BMessage stored;
  // A file without the resource gives B_ENTRY_NOT_FOUND, which is reported like other failures,
  // and the settings in memory stay unchanged.
  status = resource.ReadMessage(&stored);
  if (status == B_OK) status = MergeMessage(fSettings, stored);
  if (status != B_OK) {
    char text[256];
    snprintf(text, sizeof text, "Could not read saved settings from disk: %s", status_text(status));
    doError(text);
  }
  return status;
}
