// Fuzzes the parser of the server's 227 (passive mode) reply.
#include "clsFTP.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  unsigned int port = 0;
  if (clsFTP::ParsePassiveReply(reply.c_str(), &port) && (port == 0 || port > 65535))
    __builtin_trap();
  return 0;
}
