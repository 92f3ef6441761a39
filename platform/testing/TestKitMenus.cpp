// The test kit's function keys, drags, scripted menus and alerts, launch
// recording and draw log.
#include "TestKit.h"

#include <AppHooks.h>

#include "Server.h"

namespace test_kit {
namespace {

server::Server* display() { return server::Server::Instance(); }

BPoint screen_origin(BWindow* window) {
  BRect frame;
  if (window == nullptr || !display()->FrameOf(display()->IdOf(window), &frame)) return BPoint();
  return frame.LeftTop();
}

}  // namespace

void PressFunctionKey(BWindow* window, int32 number, uint32 modifiers) {
  if (number < 1 || number > 12) return;
  TypeKey(window, B_F1_KEY + (uint32)(number - 1), modifiers);
}

void Drag(BWindow* fromWindow, BPoint from, BWindow* toWindow, BPoint to, uint32 modifiers,
          int32 steps) {
  if (steps < 1) steps = 1;
  MouseDown(fromWindow, from, B_PRIMARY_MOUSE_BUTTON, modifiers);
  // The target point as the source window sees it.
  const BPoint end = to + screen_origin(toWindow) - screen_origin(fromWindow);
  for (int32 i = 1; i < steps; i++) {
    const float t = (float)i / (float)steps;
    MouseMove(fromWindow, BPoint(from.x + (end.x - from.x) * t, from.y + (end.y - from.y) * t),
              modifiers);
  }
  // Another window's thread must not see the pointer arrive before the
  // source window has taken the press and the moves, as with a real hand.
  if (toWindow != fromWindow) WaitUntilIdle();
  MouseMove(toWindow, to, modifiers);
  MouseUp(toWindow, to, B_PRIMARY_MOUSE_BUTTON, modifiers);
}

void ChooseMenuItem(const char* label) { interface_kit::PushMenuChoice(label); }

void AnswerAlert(int32 button) { interface_kit::PushAlertAnswer(button); }

std::vector<Offered> TakeMenuLog() { return interface_kit::TakeMenuLog(); }

std::vector<Offered> TakeAlertLog() { return interface_kit::TakeAlertLog(); }

ScopedRecording::ScopedRecording() {
  interface_kit::ClearScripts();
  interface_kit::TakeMenuLog();
  interface_kit::TakeAlertLog();
  interface_kit::EnableDrawLog(true);
  platform::set_launch_recorder([this](const std::vector<std::string>& argv) {
    std::lock_guard<std::mutex> lock(fMutex);
    fLaunches.push_back(argv);
    return (status_t)B_OK;
  });
}

ScopedRecording::~ScopedRecording() {
  platform::set_launch_recorder(nullptr);
  interface_kit::EnableDrawLog(false);
  interface_kit::ClearScripts();
}

std::vector<std::vector<std::string>> ScopedRecording::TakeLaunches() {
  std::lock_guard<std::mutex> lock(fMutex);
  std::vector<std::vector<std::string>> launches;
  launches.swap(fLaunches);
  return launches;
}

std::vector<interface_kit::DrawRecord> ScopedRecording::TakeDrawLog() {
  return interface_kit::TakeDrawLog();
}

}  // namespace test_kit
