// The hex dump editor's tests: resource-host's window on one item with the
// editor showing.
#pragma once

#include <HexDumpAddon.h>
#include <HexDumpFullEditor.h>
#include <HexDumpView.h>

#include <HostWindow.h>
#include <OS.h>
#include <ProcessTable.h>

#include <TestKit.h>
#include <kernelthreads.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

typedef std::vector<std::string> Names;

// resource-host's window on one item, the hex dump editor showing with
// the focus; beeps go to a fake process table.
struct DumpFixture {
  explicit DumpFixture(const std::string& data) {
    previous = platform::set_process_table(&processes);
    item = collection.Load('BITS', 1, "bits", data.data(), data.size());
    loader.Adopt(new HexDumpAddon(BResourceAddonArgs(&collection)));
    window = new ResourceHostWindow(&collection, &loader, "hex dump");
    window->Show();
    EXPECT_TRUE(window->Lock());
    window->ShowItem(item);
    editor = dynamic_cast<HexDumpFullEditor*>(window->FullEditor());
    view = editor != nullptr ? editor->DumpView() : nullptr;
    window->Unlock();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
  ~DumpFixture() {
    const thread_id thread = window->Thread();
    if (window->Lock()) window->Quit();
    EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10))
        << "the editor window's thread after Quit";
    platform::set_process_table(previous);
  }
  std::string Item() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    const BResourceItem* data = collection.ReadItem(item);
    return std::string(static_cast<const char*>(data->Buffer()), data->BufferLength());
  }
  std::string Copy() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_TRUE(window->Lock());
    std::string copy(reinterpret_cast<const char*>(editor->Data()), editor->Size());
    window->Unlock();
    return copy;
  }
  std::string Selection() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_TRUE(window->Lock());
    uint32 start, end;
    view->GetSelection(&start, &end);
    window->Unlock();
    return std::to_string(start) + ".." + std::to_string(end);
  }
  // After the events sent before it.
  void Select(uint32 a, uint32 b) {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    view->Select(a, b);
    window->Unlock();
  }
  // A point inside the byte's cell in a column, in window coordinates.
  BPoint At(uint32 offset, bool hex) {
    EXPECT_TRUE(window->Lock());
    BPoint point =
        hex ? view->OffsetToHexPoint((int32)offset) : view->OffsetToAsciiPoint((int32)offset);
    point += BPoint(2, -3);
    point = window->ConvertFromScreen(view->ConvertToScreen(point));
    window->Unlock();
    return point;
  }
  // A point on the offset shown left of the line that holds the offset, in
  // window coordinates.
  BPoint OnOffset(uint32 offset) {
    EXPECT_TRUE(window->Lock());
    BPoint point(5, view->OffsetToHexPoint((int32)offset).y - 3);
    point = window->ConvertFromScreen(view->ConvertToScreen(point));
    window->Unlock();
    return point;
  }
  bool Beeped() {
    for (const std::string& line : processes.Log())
      if (line == "beep") return true;
    return false;
  }

  platform::FakeProcessTable processes;
  platform::ProcessTable* previous;
  BResourceCollection collection;
  ResourceAddonLoader loader{&collection};
  BResourceHandle item;
  ResourceHostWindow* window;
  HexDumpFullEditor* editor = nullptr;
  HexDumpView* view = nullptr;
};
