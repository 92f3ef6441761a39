// Add-ons on the dynamic loader and programs started on posix_spawn.
#include "Image.h"

#include <Errors.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Loaded add-ons: the handle of image id n is handles[n - 1]. Handles are
// never closed, so the table only grows.
std::mutex gImagesLock;
std::vector<void*> gImages;

// Ids start at 1, so with two add-ons loaded id 2 reads gImages[1], while 0 and 3 give null, which
// get_image_symbol reports as B_BAD_IMAGE_ID.
void* image_handle(image_id image) {
  std::lock_guard<std::mutex> lock(gImagesLock);
  if (image < 1 || static_cast<size_t>(image) > gImages.size()) return nullptr;
  return gImages[image - 1];
}

// A program waiting for its resume: the copied vectors, null-terminated.
struct PendingImage {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};

// The pointers lead into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged while it is used.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (std::string& text : texts) result.push_back(&text[0]);
  result.push_back(nullptr);
  return result;
}

// Owns `data` once it runs. The value returned becomes the thread's exit status.
int32 run_image(void* data) {
  PendingImage* image = static_cast<PendingImage*>(data);
  std::vector<char*> argv = pointers(image->arguments);
  std::vector<char*> envp = pointers(image->environment);
  pid_t pid;
  const int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
  // posix_spawn has returned, so the new process has its own copy of the vectors; argv and envp
  // dangle from here on.
  delete image;
  if (error == ENOMEM) return B_NO_MEMORY;
  if (error != 0) return B_LAUNCH_FAILED_EXECUTABLE;
  int status = 0;
  // A signal handled on this thread can interrupt the wait with EINTR while the program still
  // runs, so only other errors end it.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return B_ERROR;
  }
  // A program ended by signal 9 gives 137; one that exits with 3 gives 3.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

image_id load_add_on(const char* path) {
  if (path == nullptr || path[0] != '/') return B_BAD_VALUE;
  struct stat info;
  if (stat(path, &info) != 0) return B_ENTRY_NOT_FOUND;
  if (!S_ISREG(info.st_mode)) return B_NOT_AN_EXECUTABLE;
  // RTLD_NOW makes unresolved functions fail here rather than at their first call.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    fprintf(stderr, "load_add_on: %s\n", reason != nullptr ? reason : path);
    return B_NOT_AN_EXECUTABLE;
  }
  // Locked only after dlopen, so an add-on's initialisers can call load_add_on themselves without
  // deadlock.
  std::lock_guard<std::mutex> lock(gImagesLock);
  gImages.push_back(handle);
  return static_cast<image_id>(gImages.size());
}

status_t get_image_symbol(image_id image, const char* name, int32, void** location) {
  void* handle = image_handle(image);
  if (handle == nullptr) return B_BAD_IMAGE_ID;
  if (name == nullptr || location == nullptr) return B_BAD_VALUE;
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) return B_MISSING_SYMBOL;
  *location = symbol;
  return B_OK;
}

thread_id load_image(int32 argc, const char** argv, const char** envp) {
  if (argc < 1 || argv == nullptr || argv[0] == nullptr || envp == nullptr) return B_BAD_VALUE;
  struct stat info;
  if (stat(argv[0], &info) != 0) return B_ENTRY_NOT_FOUND;
  if (!S_ISREG(info.st_mode) || access(argv[0], X_OK) != 0) return B_NOT_AN_EXECUTABLE;
  PendingImage* image = new PendingImage;
  // A null entry becomes an empty string: a null pointer in the vector would end it before argc
  // entries.
  for (int32 i = 0; i < argc; i++) image->arguments.push_back(argv[i] != nullptr ? argv[i] : "");
  for (const char** entry = envp; *entry != nullptr; entry++) image->environment.push_back(*entry);
  const char* slash = strrchr(argv[0], '/');
  const thread_id thread =
      spawn_thread(run_image, slash != nullptr ? slash + 1 : argv[0], B_NORMAL_PRIORITY, image);
  // No thread will run run_image, so the copies are still owned here.
  if (thread < 0) {
    delete image;
    return B_NO_MORE_THREADS;
  }
  return thread;
}
