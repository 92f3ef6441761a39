// The fake process table's log lines the restart tools' tests expect: a
// launch, a kill, a shell line, and the logs of starting and stopping all.
#pragma once

#include "services.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace sorvix {

using Lines = std::vector<std::string>;

inline std::string L(Service s) { return std::string("launch ") + kServices[s].signature; }
inline std::string K(Service s) { return std::string("kill ") + kServices[s].signature; }
inline std::string Sh(ShellCommand c) { return "shell " + ShellLine(c); }

// Every service started in the standard order, with its waits.
inline Lines StandardStartLog() {
  return {L(kDebugServer), L(kSyslogDaemon),     Sh(kWaitForInput), L(kNetServer),
          L(kMailDaemon),  L(kMediaServer),      "wait 1500000",    L(kPrintServer),
          L(kMidiServer),  L(kMediaAddonServer), L(kAudioServer)};
}
// Every server killed, in table order.
inline Lines StopAllLog() {
  Lines log;
  for (int32 i = 0; i < kServerCount; i++) log.push_back(K(kServices[i].service));
  return log;
}
inline Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace sorvix
