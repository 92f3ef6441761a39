// The stand-in for the Backgrounds preferences: a looper registered under
// its signature, with one handler standing for its image view.
#include "FakeBackgrounds.h"

#include <string.h>

#include <AppDefs.h>
#include <Errors.h>
#include <Handler.h>
#include <Looper.h>
#include <Messenger.h>
#include <Scripting.h>

namespace test_kit {

namespace {

// Plays the scripted peer on a looper thread of its own. A test's B_GET_PROPERTY request is first
// recorded, then held unanswered, answered with the set error, or checked against the one accepted
// path and answered with a messenger for the image view; messages sent to that messenger are
// recorded as drops. The looper, its view and the test's calls share one Shared struct, used under
// its lock. The looper runs before the signature is registered, and the signature goes before the
// looper quits.
const char kSignature[] = "application/x-vnd.Be-BACK";

class ImageViewStandIn : public BHandler {
 public:
  explicit ImageViewStandIn(FakeBackgrounds::Shared* shared)
      : BHandler("image view"), fShared(shared) {}
  void MessageReceived(BMessage* message) override {
    std::lock_guard<std::mutex> hold(fShared->lock);
    fShared->drops.push_back(*message);
  }

 private:
  FakeBackgrounds::Shared* fShared;
};

// The request names, outermost last, Messenger of View 0 of View 0 of
// Window 0.
bool AsksForTheImageView(const BMessage& request) {
  // Index -1 marks a specifier that carries no index, the same value the loop presets before each
  // lookup.
  static const struct {
    const char* property;
    int32 index;
  } kPath[] = {{"Messenger", -1}, {"View", 0}, {"View", 0}, {"Window", 0}};
  if (scripting::CountSpecifiers(request) != 4) return false;
  for (int32 i = 0; i < 4; i++) {
    const char* property = nullptr;
    int32 index = -1;
    if (scripting::GetSpecifier(request, i, &property, &index) != B_OK ||
        strcmp(property, kPath[i].property) != 0 || index != kPath[i].index)
      return false;
  }
  return true;
}

class BackgroundsStandIn : public BLooper {
 public:
  explicit BackgroundsStandIn(FakeBackgrounds::Shared* shared)
      : BLooper("Backgrounds stand-in"), fShared(shared), fView(new ImageViewStandIn(shared)) {
    AddHandler(fView);
  }
  ~BackgroundsStandIn() override {
    // The view is taken off the looper before it is deleted, so the looper never holds a dangling
    // handler.
    RemoveHandler(fView);
    delete fView;
    for (BMessage* held : fHeld) delete held;
  }
  void MessageReceived(BMessage* message) override {
    if (message->what != B_GET_PROPERTY) {
      BLooper::MessageReceived(message);
      return;
    }
    int32 error;
    {
      std::lock_guard<std::mutex> hold(fShared->lock);
      fShared->requests.push_back(*message);
      // Copied under the lock, so the reply can be built and sent after the lock is released.
      error = fShared->error;
      if (fShared->quiet) {
        // Kept unanswered, so the sender waits until it gives up.
        fHeld.push_back(DetachCurrentMessage());
        return;
      }
    }
    BMessage reply(B_REPLY);
    // A set error wins over the path check: with error 5 set, even a malformed request is answered
    // with 5.
    if (error == 0 && !AsksForTheImageView(*message)) error = B_BAD_SCRIPT_SYNTAX;
    reply.AddInt32("error", error);
    if (error == 0) scripting::AddMessenger(&reply, "result", BMessenger(fView, this));
    message->SendReply(&reply);
  }

 private:
  FakeBackgrounds::Shared* fShared;
  ImageViewStandIn* fView;
  std::vector<BMessage*> fHeld;
};

}  // namespace

FakeBackgrounds::FakeBackgrounds() : fLooper(new BackgroundsStandIn(&fShared)) {
  fLooper->Run();
  scripting::RegisterSignature(kSignature, BMessenger(nullptr, fLooper));
}

FakeBackgrounds::~FakeBackgrounds() {
  scripting::UnregisterSignature(kSignature);
  // Quit() needs the looper locked and deletes it. This happens in the destructor's body, while
  // fShared, which the looper and its view point to, still exists.
  if (fLooper->Lock()) fLooper->Quit();
}

void FakeBackgrounds::AnswerWithError(int32 error) {
  std::lock_guard<std::mutex> hold(fShared.lock);
  fShared.error = error;
}

void FakeBackgrounds::StayQuiet(bool quiet) {
  std::lock_guard<std::mutex> hold(fShared.lock);
  fShared.quiet = quiet;
}

std::vector<BMessage> FakeBackgrounds::Requests() {
  std::lock_guard<std::mutex> hold(fShared.lock);
  return fShared.requests;
}

std::vector<BMessage> FakeBackgrounds::Drops() {
  std::lock_guard<std::mutex> hold(fShared.lock);
  return fShared.drops;
}

}  // namespace test_kit
