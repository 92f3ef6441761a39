// The services the restart tools handle: the twelve-service table, the
// stop order, the standard start, the boot-script commands and the
// procedures both tools share. Everything goes through the process table
// (ProcessTable.h); no result of a launch, kill or shell command is
// examined (a service that is not running is skipped when stopping).
#pragma once

#include <OS.h>

#include <string>

namespace sorvix {

enum Service {
  kDebugServer,
  kInputServer,
  kSyslogDaemon,
  kMediaServer,
  kMediaAddonServer,
  kPrintServer,
  kAudioServer,
  kMidiServer,
  kNetServer,
  kMailDaemon,
  kTracker,
  kDeskbar,
  kServiceCount
};

struct ServiceInfo {
  Service service;
  int32 number;           // 1..10 for the servers (pop-up index + 1), 0 else
  const char* listLabel;  // the custom list's text (servers only)
  const char* popUpLabel;
  const char* monitorLabel;  // the service monitor's row text
  const char* signature;
};

// In Service order; the ten servers are in stop order.
extern const ServiceInfo kServices[kServiceCount];
constexpr int32 kServerCount = 10;
extern const char* const kRegistrarSignature;
extern const char* const kBrowserSignature;
extern const char* const kMailSignature;

constexpr bigtime_t kShortWait = 500000;
constexpr bigtime_t kMediaWait = 1500000;

enum ShellCommand {
  kBootScript,
  kNetScript,
  kSetupEnvironment,
  kUserSetupEnvironment,
  kWaitForInput
};
// The command as the boot scripts know it ("source /boot/...").
const char* ShellText(ShellCommand command);
// The line handed to bash: the "/boot/..." path mapped to the native
// folder and quoted; the input-server wait gives up after 10 s.
std::string ShellLine(ShellCommand command);

// The server with service number 1..10, or kServiceCount.
Service ServerByNumber(int32 number);

void Stop(Service service);
void Launch(Service service);
void RunShell(ShellCommand command);
void Wait(bigtime_t microseconds);

// Starts one service as the custom launch does: the input server is waited
// for, the media server is followed by the 1.5 s wait, any other service
// (the desktop programs too) is launched.
void StartServer(Service server);
void StopAllServers();
void StandardStart();
// Tracker, Deskbar, the ten servers, then the registrar.
void InstantShutdown();
// Tracker, Deskbar, the ten servers; then the Bootscript command.
void ResetSystem();
// Mail, net; then the Netscript command.
void ResetNetworking();
void StopMedia();
void StartMedia();

}  // namespace sorvix

namespace sorvix {
void Beep();
}  // namespace sorvix
