// The settings file: looking keys up, rewriting keys' lines through a safe
// save, making the folder and the file on the first write.
#include "Settings.h"

#include <Alert.h>
#include <FindDirectory.h>
#include <Path.h>
#include <RegularFile.h>
#include <SafeSave.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>

const char* const kSettingsFolder = "Zubrant";
const char* const kSettingsFile = "Zubrant.pref";
const size_t kSettingsLimit = 1 << 20;

namespace {

void ShowAlert(const char* text) {
  BAlert* alert =
      new BAlert("Hey", text, "Oh well", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
  alert->Go();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;  // a link is followed
}

// Nothing read is kept: every lookup reads the file again, so a value one
// window wrote is what the next lookup anywhere finds. The file is a few
// dozen short lines, read at start-up and when preferences are loaded.
std::mutex gWarnedLock;
std::set<std::string> gWarned;  // "path: reason" said once each

// Tells once on stderr why a settings file is not used.
void Refuse(const std::string& path, const std::string& reason) {
  std::lock_guard<std::mutex> lock(gWarnedLock);
  if (gWarned.insert(path + ": " + reason).second)
    fprintf(stderr, "Zubrant: %s %s; it is left alone and the defaults are used\n", path.c_str(),
            reason.c_str());
}

// The whole file; false when it is no regular file (a FIFO is never
// waited on), is larger than kSettingsLimit or cannot be opened or read.
bool ReadAll(const std::string& path, std::string* content) {
  const int fd = open_regular_file(path.c_str());
  if (fd < 0) {
    if (fd == B_BAD_TYPE) Refuse(path, "is no regular file");
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (ok && st.st_size > static_cast<off_t>(kSettingsLimit)) {
    Refuse(path, "is larger than " + std::to_string(kSettingsLimit) + " bytes");
    ok = false;
  } else if (ok) {
    content->clear();
    char buffer[4096];
    while (ok && content->size() <= kSettingsLimit) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      content->append(buffer, static_cast<size_t>(n));
    }
    if (content->size() > kSettingsLimit) {
      Refuse(path, "is larger than " + std::to_string(kSettingsLimit) + " bytes");
      ok = false;
    }
  }
  close(fd);
  return ok;
}

// Replaces the file at `path` (a link's target) by `content`, keeping its
// mode, through a safe save.
bool Replace(const std::string& path, const std::string& content) {
  SafeSave save(path.c_str(), 0644, kSafeSaveThroughLink);
  save.Write(content.data(), content.size());
  return save.Commit() == B_OK;
}

bool HasLineBreak(const char* text) { return strpbrk(text, "\r\n") != nullptr; }

}  // namespace

bool GetPathOnly(std::string* path) {
  BPath settings;
  if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, false) != B_OK ||
      settings.Path() == nullptr) {
    path->clear();
    ShowAlert("Couldn't find the preferences directory.");
    return false;
  }
  *path = settings.Path();
  return true;
}

bool GetSettingFullPath(const char* folder, const char* file, std::string* path) {
  if (!GetPathOnly(path)) return false;
  *path += "/";
  *path += folder;
  *path += "/";
  *path += file;
  return true;
}

bool CreatePrefFile(const char* folder, const char* file) {
  std::string settings;
  if (!GetPathOnly(&settings)) return false;
  // The settings folder itself normally exists; a fresh account may lack it.
  BPath made;
  find_directory(B_USER_SETTINGS_DIRECTORY, &made, true);
  std::string dir = settings + "/" + folder;
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  std::string path = dir + "/" + file;
  // Never waits on a FIFO in the file's place, and takes only a regular file.
  const int fd = open_regular_file(path.c_str(), O_WRONLY | O_CREAT);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool Compare(const char* key, const std::string& line) {
  size_t n = strlen(key);
  if (line.size() <= n) return false;
  return line.compare(0, n, key) == 0 && line[n] == '=';
}

size_t ReadLine(const std::string& content, size_t offset, std::string* line) {
  line->clear();
  if (offset >= content.size()) return 0;
  size_t end = content.find('\n', offset);
  if (end == std::string::npos) {
    line->assign(content, offset, std::string::npos);
    return content.size() - offset;
  }
  line->assign(content, offset, end - offset);
  return end + 1 - offset;
}

bool FindValue(const std::string& content, const char* key, std::string* value, size_t* lineStart) {
  std::string line;
  size_t offset = 0;
  for (;;) {
    size_t used = ReadLine(content, offset, &line);
    if (used == 0) return false;
    if (Compare(key, line)) {
      value->assign(line, strlen(key) + 1, std::string::npos);
      if (lineStart) *lineStart = offset;
      return true;
    }
    offset += used;
  }
}

bool GetProfileString(const char* folder, const char* key, std::string* value, const char* file) {
  std::string path;
  if (!GetSettingFullPath(folder, file, &path) || !Exists(path)) return false;
  std::string content;
  if (!ReadAll(path, &content)) return false;
  return FindValue(content, key, value);
}

bool SetProfileString(const char* folder, const char* key, const char* value, const char* file) {
  return SetProfileStrings(folder, {{key, value}}, file);
}

bool SetProfileStrings(const char* folder,
                       const std::vector<std::pair<std::string, std::string>>& keys,
                       const char* file) {
  for (const auto& entry : keys) {
    const char* key = entry.first.c_str();
    if (key[0] == '\0' || strchr(key, '=') || HasLineBreak(key) ||
        HasLineBreak(entry.second.c_str()) || entry.first.size() != strlen(key) ||
        entry.second.find('\0') != std::string::npos)
      return false;
  }
  std::string path;
  if (!GetSettingFullPath(folder, file, &path)) return false;
  if (!Exists(path) && !CreatePrefFile(folder, file)) {
    ShowAlert("Could not create the application preferences file.");
    return false;
  }
  std::string content;
  if (!ReadAll(path, &content)) return false;
  for (const auto& entry : keys) {
    const char* key = entry.first.c_str();
    std::string newLine = entry.first + "=" + entry.second + "\n";
    std::string old;
    size_t start = 0;
    if (FindValue(content, key, &old, &start)) {
      size_t end = content.find('\n', start);
      end = end == std::string::npos ? content.size() : end + 1;
      content.replace(start, end - start, newLine);
    } else {
      // A last line without its newline must not swallow the new line.
      if (!content.empty() && content.back() != '\n') content += '\n';
      content += newLine;
    }
  }
  return Replace(path, content);
}
