// The overwrite question of FTP downloads, asked through the overwrite prompt.
#include "FtpOverwinAsk.h"

#include "CopyProgress.h"
#include "OverWin.h"

#include <sys/stat.h>

#include <string>

// Turns the prompt's answer into replace, skip or cancel for one download whose local name is
// taken. SetIncoming supplies the remote size and time first; Ask then reuses a stored answer or
// shows the prompt and blocks, and both ways end in Apply.
FtpOverwinAsk::FtpOverwinAsk(OverWin* prompt, CopyProgress* progress)
    : fPrompt(prompt), fProgress(progress) {}

void FtpOverwinAsk::SetIncoming(int64 size, time_t modified) {
  fSize = size;
  fModified = modified;
}

FtpOverwriteAsk::Answer FtpOverwinAsk::Apply(int32 answer, const char* localPath) const {
  switch (answer) {
    case OW_OVERWRITE:
    case OW_OVERWRITE_ALL:
      return kReplace;
    case OW_OVERWRITE_OLDER: {
      // Read afresh for each file, as one stored answer covers many. Equal times skip: local 1000
      // against remote 1000 is kept, against 1001 replaced; a failed lstat also skips.
      struct stat existing;
      const bool older =
          fModified != 0 && lstat(localPath, &existing) == 0 && existing.st_mtime < fModified;
      return older ? kReplace : kSkip;
    }
    case OW_CANCEL:
      return kCancel;
    default:
      return kSkip;
  }
}

FtpOverwriteAsk::Answer FtpOverwinAsk::Ask(const char* localPath, const char* remoteName) {
  if (fPrompt == nullptr) return kReplace;
  // An answer for all files of the operation is not asked again.
  const int32 remembered = fPrompt->answer.load();
  // A stored plain Overwrite or Skip held for one file only, so it falls through and the question
  // is asked again.
  if (remembered == OW_OVERWRITE_ALL || remembered == OW_OVERWRITE_OLDER ||
      remembered == OW_SKIP_ALL || remembered == OW_CANCEL)
    return Apply(remembered, localPath);
  struct stat existing;
  int64 size = 0;
  time_t modified = 0;
  if (lstat(localPath, &existing) == 0) {
    size = existing.st_size;
    modified = existing.st_mtime;
  }
  const std::string first = OverwriteInfoLine(size, modified);
  const std::string second = OverwriteInfoLine(fSize, fModified);
  fPrompt->SetPaths(localPath, remoteName, first.c_str(), second.c_str());
  if (fProgress != nullptr) fProgress->PromptShown();
  fPrompt->DoDisplay();
  const int32 answer = fPrompt->WaitForAnswer();
  if (fProgress != nullptr) fProgress->PromptHidden();
  return Apply(answer, localPath);
}
