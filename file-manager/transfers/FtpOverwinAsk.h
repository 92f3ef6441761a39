// FtpOverwinAsk: a download's overwrite question asked through the
// operation's overwrite prompt, whose stored answer keeps holding for the
// rest of the operation (Overwrite All, Overwrite All Older, Skip All,
// Cancel), as it does for local copies.
//
// Neither the prompt nor the progress is owned. Ask runs on the thread of
// the download and blocks while the prompt waits; it holds no lock then.
#pragma once

#include "clsFTP.h"

#include <time.h>

class CopyProgress;
class OverWin;

class FtpOverwinAsk : public FtpOverwriteAsk {
 public:
  // `progress` (may be null) hears when the prompt shows and is answered.
  FtpOverwinAsk(OverWin* prompt, CopyProgress* progress);

  // The size and modification time of the remote file about to be
  // downloaded, as its listing row gives them (0 = unknown); set before
  // each Download.
  void SetIncoming(int64 size, time_t modified);

  // With an unknown remote time "Overwrite All Older" keeps the local file.
  Answer Ask(const char* localPath, const char* remoteName) override;

 private:
  Answer Apply(int32 answer, const char* localPath) const;

  OverWin* fPrompt;
  CopyProgress* fProgress;
  int64 fSize = 0;
  time_t fModified = 0;
};
