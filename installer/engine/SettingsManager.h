// The package-management settings: downloads, update checks, install
// preferences, window places and logging, with their defaults, kept as a
// flattened message in resource 'Sett' 0 of "Vantreel_settings" in the
// common settings folder. Failures are reported through doError and leave
// the defaults (or what was read) in place. Settings() and the setters are
// guarded by the manager's lock; not for use after destruction.
#pragma once

#include <Entry.h>
#include <File.h>
#include <Locker.h>
#include <Message.h>

class SResIO;

// Copies every field of `source` into `target`, replacing the first value
// of a field of the same name and adding all of the source's values with
// their type. 0, or the first failure.
status_t MergeMessage(BMessage& target, const BMessage& source);

class SettingsManager {
 public:
  // Builds the defaults, then reads the settings file or, when it had to
  // be created, stores the defaults in it. With `doNotSave` nothing is
  // ever written after that.
  explicit SettingsManager(bool doNotSave);
  // Saves (unless told not to).
  ~SettingsManager();

  void SetupDefaults();
  status_t SaveSettings();
  status_t ReadSettings();

  BMessage* Settings() { return &fSettings; }
  BLocker* Lock() { return &fLock; }

 private:
  // Opens the settings file's resource; reports `failure` when it cannot.
  status_t _OpenResource(BFile* file, SResIO* resource, const char* failure);

  BMessage fSettings;
  BEntry fEntry;
  BLocker fLock;
  bool fDoNotSave;
};

// The settings file's name and its resource.
extern const char kSettingsFileName[];
const type_code kSettingsResourceType = 'Sett';
