// "Vantreel_settings" of any content, read as the installer starts and
// saved as it quits: the save loses nothing the file held (a file that is
// no resource table stays byte for byte), and settings that were read
// without a complaint come back the same from the saved file.
#include "SettingsManager.h"
#include "fuzzsupport.h"

#include <PathMap.h>

namespace {

int gAlerts = 0;
int32 CountingSink(AlertKind, const char*) { return ++gAlerts, 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = [] {
    SetAlertSink(SilentSink);
    platform::set_storage_sandbox(ScratchFolder().c_str());
    // The first manager makes the settings folder (and a file of defaults).
    SettingsManager(true);
    SetAlertSink(CountingSink);
    return platform::native_folders().data + "/suite/common/settings/" + kSettingsFileName;
  }();
  const std::string before((const char*)data, size);
  WriteScratch(file, data, size);
  gAlerts = 0;
  BMessage read;
  bool readable;
  {
    SettingsManager manager(false);
    readable = gAlerts == 0;
    read = *manager.Settings();
  }
  if (!NothingLost(before, ReadScratch(file), {kSettingsResourceType})) abort();
  if (readable) {
    SettingsManager again(true);
    if (gAlerts != 0 || !SameFields(read, *again.Settings())) abort();
  }
  return 0;
}
