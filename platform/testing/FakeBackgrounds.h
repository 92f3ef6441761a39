// A stand-in for the desktop's Backgrounds preferences
// ("application/x-vnd.Be-BACK"), which the suite scripts: while the object
// lives it answers under that signature (Scripting.h) a B_GET_PROPERTY for
// the "Messenger" of "View" 0 of "View" 0 of "Window" 0 with "error" 0 and
// "result", the messenger of its image view, and keeps what reaches that
// view (a dropped file arrives as B_SIMPLE_DATA with "refs"). Any other
// request is answered with "error" B_BAD_SCRIPT_SYNTAX.
//
// Thread-safe; the stand-in's looper runs on its own thread.
#pragma once

#include <mutex>
#include <vector>

#include <Message.h>

class BLooper;

namespace test_kit {

class FakeBackgrounds {
 public:
  FakeBackgrounds();
  ~FakeBackgrounds();
  FakeBackgrounds(const FakeBackgrounds&) = delete;
  FakeBackgrounds& operator=(const FakeBackgrounds&) = delete;

  // Answers the request for the view with this error instead (0: answers
  // normally).
  void AnswerWithError(int32 error);
  // Takes requests without answering them: the sender times out.
  void StayQuiet(bool quiet);

  // The scripting requests and the messages the image view got, oldest
  // first.
  std::vector<BMessage> Requests();
  std::vector<BMessage> Drops();

  struct Shared {
    std::mutex lock;
    int32 error = 0;
    bool quiet = false;
    std::vector<BMessage> requests;
    std::vector<BMessage> drops;
  };

 private:
  Shared fShared;
  BLooper* fLooper;
};

}  // namespace test_kit
