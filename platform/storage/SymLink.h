// BSymLink: a symbolic link itself (not its target).
#pragma once

#include <Node.h>

class BDirectory;
class BPath;

class BSymLink : public BNode {
 public:
  BSymLink();
  explicit BSymLink(const char* path);
  BSymLink(const entry_ref* ref);
  BSymLink(const BEntry* entry);

  status_t SetTo(const char* path);
  status_t SetTo(const entry_ref* ref);
  status_t SetTo(const BEntry* entry);

  status_t GetStat(struct stat* st) const override;
  // The link's text into `buffer` (NUL-terminated, cut to size - 1); the
  // full length or a status.
  ssize_t ReadLink(char* buffer, size_t size);
  // The link's text whole.
  status_t ReadLink(std::string* text) const;
  bool IsAbsolute();

 private:
  std::string fLinkPath;
};
