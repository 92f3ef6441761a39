// SafeSave: replacing a file whole or not at all.
//
// A save writes the new contents into a temporary beside the target, named
// ".<name>.<pid>-<n>.part" and made exclusively (never through a link, mode
// 0600 while it is written), and renames it over the target only once every
// write, the file's sync and its close have succeeded; the folder is synced
// after the rename. On any failure - a full disk, a write past the process's
// file-size limit, a caller's Fail - the target is untouched and the
// temporary removed. The temporary of a save killed half way is removed by
// the next save of the same target once its writer process no longer runs.
//
// Mode: the finished file gets the old target's permission bits, owner and
// group when it replaces a regular file (the owner only where the process may
// give files away), else `mode` under the process's umask, as open() applies
// it. The old file's extended attributes are copied to the temporary when it
// is opened (a caller may then set or remove its own); a user attribute that
// cannot be copied fails the save, as does an old file with user attributes
// that the process may not read (B_PERMISSION_DENIED; a file it may not
// read but that has none is replaced as any other). Hard links of the old
// file are not carried over.
// Links: a link at the target is replaced by the new file, unless
// kSafeSaveThroughLink asks to replace the file the link names.
// Threading: one SafeSave belongs to one thread; saves of different targets
// are independent, two saves of one target each replace it whole (the later
// rename wins).
// Failure: every call returns a status; ENOSPC and EDQUOT are B_DEVICE_FULL,
// a write past RLIMIT_FSIZE is EFBIG (SIGXFSZ is ignored from the first save
// on, so that the write fails instead of ending the process).
#pragma once

#include <SupportDefs.h>
#include <sys/types.h>

#include <string>

enum : uint32 {
  // Replace the file a link at the target names instead of the link.
  kSafeSaveThroughLink = 1u << 0,
  // Neither the file nor its folder is synced at commit: for a caller that
  // writes many files and syncs their volume once itself (an install, before
  // it lets go of what it replaced). A kill still never leaves a half file.
  kSafeSaveNoSync = 1u << 1,
};

class SafeSave {
 public:
  // Opens the temporary for `path`; InitCheck says whether that worked.
  explicit SafeSave(const char* path, mode_t mode = 0666, uint32 flags = 0);
  // The same for the entry `name` (a plain name) of the open folder
  // `folder`, which the save duplicates (the caller keeps its own): no path
  // is looked up, so the file lands in that very folder whatever its path
  // leads to meanwhile. kSafeSaveThroughLink is not taken here, and
  // TemporaryPath is the temporary's name in the folder.
  SafeSave(int folder, const char* name, mode_t mode = 0666, uint32 flags = 0);
  // An uncommitted save is discarded.
  ~SafeSave();
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;

  status_t InitCheck() const { return fStatus; }
  // The temporary's descriptor, for callers that write with their own calls
  // (they report a failure with Fail); -1 when the open failed.
  int FD() const { return fFD; }
  const std::string& TemporaryPath() const { return fTemporary; }

  // Writes all of `data` or remembers the failure, which Commit returns.
  status_t Write(const void* data, size_t size);
  // Marks the save as failed: Commit will discard it and return `why`.
  void Fail(status_t why = B_ERROR);
  // Syncs and closes the temporary and renames it over the target. Returns
  // B_OK when the new file is in place; otherwise the old one stays. With a
  // `backup` naming another file, the file being replaced is renamed to it
  // first, and goes back should the new file then not take its place.
  status_t Commit(const char* backup = nullptr);
  // Removes the temporary; the target stays as it was.
  void Discard();

 private:
  // The constructors' common part, once fFolder and fName are set: the
  // temporary beside the target, its path shown as `shownFolder` + "/" +
  // its name (its name alone when `shownFolder` is empty).
  void _Open(mode_t mode, const std::string& shownFolder);

  std::string fTarget;
  int fFolder = -1;            // the target's folder, open for the *at calls
  std::string fName;           // the target's name in it
  std::string fTemporary;      // the temporary's path, for TemporaryPath
  std::string fTemporaryName;  // its name in the folder
  int fFD = -1;
  status_t fStatus = B_NO_INIT;
  bool fSync = true;
  // What Commit gives a file that replaces a regular one.
  bool fKeepMode = false;
  mode_t fMode = 0;
  bool fKeepOwner = false;
  uid_t fOwner = 0;
  gid_t fGroup = 0;
};

// Replaces `path` by `size` bytes of `data` through a SafeSave.
status_t safe_save_file(const char* path, const void* data, size_t size, mode_t mode = 0666);

// Replaces (or makes) `path` with a symbolic link holding `text`: the link
// stands complete beside it under a temporary name first, so a failure
// keeps the old entry. B_OK or the failure.
status_t safe_save_link(const char* path, const char* text);

// The temporary name a save of `name` by process `pid` uses, with its
// per-process number `n` (".<name>.<pid>-<n>.part", shortened to fit).
std::string safe_save_temporary_name(const std::string& name, pid_t pid, uint64 n);

// Creates a new file under a fresh temporary name beside the entry `name`
// of the open folder `folder` (exclusively, never through a link, with
// `mode` under the umask) for writers that fill and put it in place
// themselves. Its descriptor, the temporary's name in that folder in
// *temporary; a negative status when none could be made.
int open_save_temporary_at(int folder, const std::string& name, mode_t mode,
                           std::string* temporary);
// Puts a filled temporary of `folder` in place as its entry `name`: over
// what is there when `replace`, otherwise only where nothing is
// (B_FILE_EXISTS when something is). The temporary stays on failure.
status_t put_save_temporary_at(int folder, const std::string& temporary, const char* name,
                               bool replace);

// Makes a write past RLIMIT_FSIZE fail with EFBIG instead of ending the
// process, unless the program chose its own handling of SIGXFSZ. Every save
// calls it; writers of their own temporaries call it before writing.
void safe_save_ignore_size_signal();

// Removes from `folder` the save temporaries whose writer process no longer
// runs: those of the target `name`, or of every target when `name` is null.
void remove_stale_save_temporaries(const char* folder, const char* name = nullptr);
// The same in the open folder `folder`, never looking up a path.
void remove_stale_save_temporaries_at(int folder, const char* name = nullptr);
