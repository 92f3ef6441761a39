// Hostile session files: each of the six keys is looked up in the bytes,
// the port read as digits and the stored password's box taken apart; a
// box is accepted only whole (hex digits, nonce and authenticator there).
#include <sodium.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "FtpSession.h"
#include "Helpers.h"
#include "Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  for (const char* key : kFtpSessionKeys) {
    std::string value;
    if (!FindValue(content, key, &value)) continue;
    if (value.find('\n') != std::string::npos) abort();
    if (key[0] == 'P' && key[1] == 'o') fm::atoi(value.c_str());
    std::string box;
    if (key[0] == 'P' && key[1] == 'a' && ParseSessionBox(value, &box)) {
      if (box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES ||
          value.size() != 4 + 2 * box.size())
        abort();
    }
  }
  return 0;
}
