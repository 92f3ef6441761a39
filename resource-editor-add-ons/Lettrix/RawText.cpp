// ExpandRawText and ContractRawText over the one escape table.
#include <RawText.h>

// Turns raw bytes into escaped text and back. The escape table is spread at start-up into two
// lookup arrays, one for each direction, so a change to the table reaches both conversions. A
// measuring call and a writing call run the same loop and differ only in whether characters are
// put down, so a buffer sized by the first fits the second as long as the other arguments are the
// same.
const RawTextEscape kRawTextEscapes[6] = {
    {0x00, '@'}, {0x08, 'b'}, {0x09, 't'}, {0x0A, 'n'}, {0x0D, 'r'}, {0x5C, '\\'},
};

namespace {

// Letters of the escape table by byte (0: none), and bytes by letter.
struct EscapeMaps {
  char letterOf[256] = {};
  // Wider than a byte so that -1 can mean no entry: 0 is a real result, the one for '@'.
  int16 byteOf[256];
  EscapeMaps() {
    for (int16& value : byteOf) value = -1;
    for (const RawTextEscape& escape : kRawTextEscapes) {
      letterOf[escape.byte] = escape.letter;
      byteOf[(uint8)escape.letter] = escape.byte;
    }
  }
};
const EscapeMaps kMaps;

constexpr char kHex[] = "0123456789ABCDEF";

bool continuation(uint8 c) { return c >= 0x80 && c <= 0xBF; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

int32 ExpandRawText(char* out, const void* data, uint32 length, bool escapeLineBreaks) {
  // Four characters a byte at most: 512 MiB would make a count of 2^31.
  if (length >= (512u << 20)) return -1;
  if (data == nullptr) return 0;
  const uint8* bytes = static_cast<const uint8*>(data);
  int32 count = 0;
  auto put = [&](char c) {
    if (out != nullptr) out[count] = c;
    count++;
  };
  for (uint32 i = 0; i < length; i++) {
    const uint8 c = bytes[i];
    // A NUL stays raw only in last place: the bytes 61 00 stay two characters, while 61 00 62
    // become a\@b.
    if ((c >= 0x20 && c <= 0x7E && c != '\\') || (!escapeLineBreaks && (c == '\n' || c == '\t')) ||
        (c == 0 && i == length - 1)) {
      put((char)c);
      continue;
    }
    // The length test comes before the look ahead, so a sequence cut off by the end of the data
    // falls through and is escaped byte by byte.
    if (c >= 0xC0 && c <= 0xDF && length - i >= 2 && continuation(bytes[i + 1])) {
      put((char)c);
      put((char)bytes[++i]);
      continue;
    }
    if (c >= 0xE0 && c <= 0xEF && length - i >= 3 && continuation(bytes[i + 1]) &&
        continuation(bytes[i + 2])) {
      put((char)c);
      put((char)bytes[++i]);
      put((char)bytes[++i]);
      continue;
    }
    put('\\');
    if (kMaps.letterOf[c] != 0) {
      put(kMaps.letterOf[c]);
    } else {
      put('x');
      put(kHex[c >> 4]);
      put(kHex[c & 15]);
    }
  }
  return count;
}

int32 ContractRawText(void* out, const char* text) {
  uint8* bytes = static_cast<uint8*>(out);
  int32 count = 0;
  auto put = [&](uint8 c) {
    if (bytes != nullptr) bytes[count] = c;
    count++;
  };
  if (text != nullptr) {
    for (size_t i = 0; text[i] != 0; i++) {
      if (text[i] != '\\') {
        put((uint8)text[i]);
        continue;
      }
      const char next = text[i + 1];
      if (next == 0) {  // the text ends right after the backslash
        put(0);
        break;
      }
      i++;
      if (next == 'x') {
        const char high = text[i + 1];
        if (high == 0) {
          put(0);
          break;
        }
        i++;
        const char low = text[i + 1];
        if (low == 0) {
          put((uint8)hex_value(high));
          break;
        }
        i++;
        // "\x4g" gives 4 << 4 | 0, which is 0x40.
        put((uint8)(hex_value(high) << 4 | hex_value(low)));
      } else if (kMaps.byteOf[(uint8)next] >= 0) {
        put((uint8)kMaps.byteOf[(uint8)next]);
      } else {
        put((uint8)next);
      }
    }
  }
  // Contraction stops at the first NUL, so a raw last NUL from ExpandRawText is not copied but
  // replaced by this one.
  put(0);
  return count;
}
