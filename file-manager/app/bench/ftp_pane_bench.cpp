// A pane in FTP mode listing a remote folder of 100,000 entries into rows
// (PWD, LIST, parse, rows, sort) beside curl fetching the same LIST, both
// on one pyftpdlib server on 127.0.0.1.
#include "DirPane.h"
#include "DirView.h"
#include "FtpPaneLink.h"
#include "FtpSession.h"

#include "ftp_peers.h"

#include <PathMap.h>
#include <TestKit.h>
#include <Window.h>
#include <peer.h>
#include <tempdir.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

using ftptest::PyFtpServer;

const int kEntries = 100000;

// The served folder, the server, a session and a window with one pane in
// FTP mode on the folder, made once.
struct Fixture {
  Fixture() {
    sandbox = std::make_unique<platform::ScopedStorageSandbox>(root.path());
    for (int i = 0; i < kEntries; i++) {
      const int fd =
          open(served.file("entry-" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) close(fd);
    }
    server = std::make_unique<PyFtpServer>(served.path());
    FtpSessionFields fields;
    const std::string values[6] = {
        "127.0.0.1", std::to_string(server->port()), PyFtpServer::kUser, PyFtpServer::kPassword, "",
        ""};
    for (int i = 0; i < 6; i++) fields.values[i] = values[i];
    WriteFtpSession("Bench", fields);
    InstallFtpPaneLink();
    window = new BWindow(BRect(0, 0, 799, 599), "Bench", B_TITLED_WINDOW, 0);
    pane = new DirPane(BRect(0, 0, 799, 599), root.path().c_str(), "pane1", "1");
    window->AddChild(pane);
    window->Show();
    test_kit::WaitUntilIdle(600000000);
    if (window->Lock()) {
      connected = pane->list->DoFtp("Bench.ftp");
      window->Unlock();
    }
    // The connection and first listing run on the list's work thread.
    test_kit::WaitUntilIdle(600000000);
  }
  testsupport::TempDir root, served;
  std::unique_ptr<platform::ScopedStorageSandbox> sandbox;
  std::unique_ptr<PyFtpServer> server;
  BWindow* window = nullptr;
  DirPane* pane = nullptr;
  bool connected = false;
};

Fixture& World() {
  static Fixture world;
  return world;
}

void PaneListing(benchmark::State& state) {
  Fixture& world = World();
  if (!world.connected) return state.SkipWithError("no FTP pane (is python3-pyftpdlib there?)");
  for (auto _ : state) {
    if (!world.window->Lock()) return state.SkipWithError("no window");
    world.pane->list->FtpClear();
    const int listed = world.pane->list->FtpPopulate();
    world.window->Unlock();
    // Listed on the work thread; the rows arrive with its reply.
    test_kit::WaitUntilIdle(600000000);
    if (!world.window->Lock()) return state.SkipWithError("no window");
    const int32 rows = world.pane->list->CountItems();
    world.window->Unlock();
    if (listed != 1 || rows != kEntries) return state.SkipWithError("listing failed");
  }
}
BENCHMARK(PaneListing)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void CurlListing(benchmark::State& state) {
  Fixture& world = World();
  if (!world.connected) return state.SkipWithError("no server");
  const std::string command =
      "curl -s -P - -o /dev/null " + testsupport::shellQuote(world.server->url(""));
  for (auto _ : state)
    if (testsupport::run(command) != 0) return state.SkipWithError("curl failed");
}
BENCHMARK(CurlListing)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
