// FTP session files: reading and writing the six keys, the name and value
// checks, and the password's encryption under this account's key.
#include "FtpSession.h"

#include "Helpers.h"
#include "Settings.h"

#include <RegularFile.h>
#include <SafeSave.h>

#include <sodium.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

// Saves a connection as a small settings file and turns it back into a pane's record or an
// editor's texts. Writing checks the name and values, seals the password, then creates the file
// and stores the keys. Both readers fetch the keys one by one and open the password only when it
// carries the prefix. Sealing and opening share one key file, which only sealing may create. The
// code below takes index 1 as the port and index 3 as the password, so this order cannot change
// alone.
const char* const kFtpSessionKeys[6] = {"Host", "Port", "User", "Pass", "RemoteDir", "LocalDir"};

namespace {

const char kKeyFile[] = "session.key";
const char kBoxPrefix[] = "enc:";
const size_t kMaxNameBytes = 200;

bool ReadKey(const std::string& path, unsigned char key[crypto_secretbox_KEYBYTES]) {
  int fd = open_regular_file(path.c_str(), O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  // The size must match exactly, so a short or overlong file counts as no key instead of being
  // used in part.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_size == (off_t)crypto_secretbox_KEYBYTES &&
            read(fd, key, crypto_secretbox_KEYBYTES) == (ssize_t)crypto_secretbox_KEYBYTES;
  close(fd);
  return ok;
}

// The account's key, made on first use: written whole into a private
// temporary file (named as a safe save's, so that one left by a killed
// process goes at the next attempt), then linked to its name, so a reader
// never sees half a key and two writers agree on the one that got there
// first.
bool SessionKey(bool make, unsigned char key[crypto_secretbox_KEYBYTES]) {
  if (sodium_init() < 0) return false;
  std::string path;
  if (!GetSettingFullPath(kSettingsFolder, kKeyFile, &path)) return false;
  if (ReadKey(path, key)) return true;
  // Decryption passes false here: a fresh key could not open a box sealed under a lost one.
  if (!make) return false;
  const std::string folder = path.substr(0, path.rfind('/'));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  remove_stale_save_temporaries(folder.c_str(), kKeyFile);
  static std::atomic<uint64> serial{0};
  std::string temp;
  int fd = -1;
  // A taken name gives EEXIST and the next serial is tried; another error ends the attempt at
  // once.
  for (int attempt = 0; fd < 0 && attempt < 100; attempt++) {
    temp = folder + "/" + safe_save_temporary_name(kKeyFile, getpid(), ++serial);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  unsigned char fresh[crypto_secretbox_KEYBYTES];
  randombytes_buf(fresh, sizeof fresh);
  bool written = fchmod(fd, 0600) == 0 && write(fd, fresh, sizeof fresh) == (ssize_t)sizeof fresh &&
                 fsync(fd) == 0;
  // close stands first in the expression so that the descriptor is released even after a failed
  // write.
  written = close(fd) == 0 && written;
  sodium_memzero(fresh, sizeof fresh);
  // Unlike rename, link never replaces an existing name, so a key another writer put there
  // survives and EEXIST still counts as success.
  if (written && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) written = false;
  unlink(temp.c_str());
  // Read back from the final name, since the key there may be another writer's and not the bytes
  // made above.
  return written && ReadKey(path, key);
}

// Lower case only, matching the digits EncryptSessionPassword writes; -1 marks anything else.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string SessionPath(const std::string& file) {
  std::string path;
  if (!GetSettingFullPath(kSettingsFolder, file.c_str(), &path)) path.clear();
  return path;
}

}  // namespace

bool IsValidSessionName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameBytes || name[0] == '.') return false;
  // Unsigned, so UTF-8 bytes from 0x80 up pass; as signed chars they would be negative and fall
  // below 0x20.
  for (unsigned char c : name)
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  return true;
}

bool IsValidSessionValue(const std::string& value) {
  // The explicit length 3 keeps the NUL in the searched set; without it the string would end
  // before that byte.
  return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool ParseSessionBox(const std::string& stored, std::string* bytes) {
  const size_t prefix = sizeof kBoxPrefix - 1;
  if (stored.compare(0, prefix, kBoxPrefix) != 0) return false;
  const size_t digits = stored.size() - prefix;
  // A nonce of 24 bytes and an authenticator of 16 need at least 80 digits, which is exactly what
  // an empty password gives.
  if (digits % 2 != 0 || digits / 2 < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return false;
  bytes->resize(digits / 2);
  for (size_t i = 0; i < digits / 2; i++) {
    const int high = HexDigit(stored[prefix + 2 * i]), low = HexDigit(stored[prefix + 2 * i + 1]);
    // The output is partly filled by now, so it may be used only after a true result.
    if (high < 0 || low < 0) return false;
    (*bytes)[i] = (char)(high * 16 + low);
  }
  return true;
}

bool EncryptSessionPassword(const std::string& clear, std::string* stored) {
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!SessionKey(true, key)) return false;
  // Laid out as nonce, authenticator, ciphertext: a 5-byte password makes 24 + 16 + 5 = 45 bytes,
  // stored as 90 digits after the prefix.
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(), '\0');
  unsigned char* nonce = (unsigned char*)&box[0];
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, (const unsigned char*)clear.data(),
                        clear.size(), nonce, key);
  sodium_memzero(key, sizeof key);
  static const char kHex[] = "0123456789abcdef";
  *stored = kBoxPrefix;
  for (unsigned char c : box) {
    *stored += kHex[c >> 4];
    *stored += kHex[c & 15];
  }
  return true;
}

bool DecryptSessionPassword(const std::string& stored, std::string* clear) {
  std::string box;
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!ParseSessionBox(stored, &box) || !SessionKey(false, key)) return false;
  const unsigned char* nonce = (const unsigned char*)box.data();
  const size_t cipher = box.size() - crypto_secretbox_NONCEBYTES;
  std::string out(cipher - crypto_secretbox_MACBYTES, '\0');
  const bool opened =
      crypto_secretbox_open_easy((unsigned char*)&out[0], nonce + crypto_secretbox_NONCEBYTES,
                                 cipher, nonce, key) == 0;
  sodium_memzero(key, sizeof key);
  if (!opened) return false;
  // The output changes only on success, so one string can serve as both arguments, as the two
  // readers do.
  clear->swap(out);
  return true;
}

void LoadFtpSessionFields(const char* sessionFile, FtpSessionFields* fields) {
  for (int i = 0; i < 6; i++) {
    std::string value;
    if (!GetProfileString(kSettingsFolder, kFtpSessionKeys[i], &value, sessionFile) ||
        value.empty())
      continue;
    // A password that cannot be opened leaves the field's text as it was; the sealed form is never
    // shown.
    if (i == 3 && value.compare(0, sizeof kBoxPrefix - 1, kBoxPrefix) == 0 &&
        !DecryptSessionPassword(value, &value))
      continue;
    fields->values[i] = value;
  }
}

bool ReadFtpSession(const char* sessionFile, FtpSessionRecord* record) {
  const std::string file = sessionFile;
  // Only the last extension goes: "a.b.ftp" gives "a.b".
  const size_t dot = file.rfind('.');
  record->name = dot == std::string::npos ? file : file.substr(0, dot);
  // Session files lie in the settings folder itself.
  std::string path = file.find('/') == std::string::npos ? SessionPath(file) : std::string();
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string values[6];
  values[1] = "21";
  for (int i = 0; i < 6; i++)
    GetProfileString(kSettingsFolder, kFtpSessionKeys[i], &values[i], sessionFile);
  bool ok = true;
  if (values[3].compare(0, sizeof kBoxPrefix - 1, kBoxPrefix) == 0 &&
      !DecryptSessionPassword(values[3], &values[3])) {
    // The sealed text must not pass for a password; the other fields are still filled in.
    values[3].clear();
    ok = false;
  }
  record->host = values[0];
  record->port = fm::atoi(values[1].c_str());
  // The parser wraps at 32 bits, so "3000000000" comes out negative and becomes 0.
  if (record->port < 0) record->port = 0;
  record->user = values[2];
  record->pass = values[3];
  record->startDir = values[4];
  record->localDir = values[5];
  // Wipes this local copy only; the record keeps its own clear password.
  sodium_memzero(&values[3][0], values[3].size());
  return ok;
}

bool WriteFtpSession(const std::string& name, const FtpSessionFields& fields) {
  if (!IsValidSessionName(name)) return false;
  for (const std::string& value : fields.values)
    if (!IsValidSessionValue(value)) return false;
  std::string pass;
  // Sealed before the file is created, so a missing key leaves an existing session untouched.
  if (!EncryptSessionPassword(fields.values[3], &pass)) return false;
  const std::string file = name + ".ftp";
  const std::string path = SessionPath(file);
  if (path.empty() || !CreatePrefFile(kSettingsFolder, file.c_str())) return false;
  // Private before the keys go in; the safe save keeps the mode.
  if (chmod(path.c_str(), 0600) != 0) return false;
  std::vector<std::pair<std::string, std::string>> keys;
  for (int i = 0; i < 6; i++)
    keys.emplace_back(kFtpSessionKeys[i], i == 3 ? pass : fields.values[i]);
  return SetProfileStrings(kSettingsFolder, keys, file.c_str());
}
