// resource-host FILE [ADD-ON...]: shows a file's resources (or the file as
// one item) with the editors of the resource-editor add-ons given, else of
// every add-on in the folder named by RESOURCE_ADDONS, else of those in
// "add-ons" beside the program; Command+S saves. When no add-on loads it
// says so (the items are shown without editors).
#include <Application.h>
#include <Errors.h>
#include <HostWindow.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

// The folder of the running program ("" when it cannot be told).
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return "";
  const std::string program(path, size_t(length));
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? "" : program.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: resource-host FILE [ADD-ON...]\n");
    return 2;
  }
  BApplication app("application/x-vnd.suite-resource-host");
  BResourceCollection collection;
  ResourceAddonLoader loader(&collection);
  for (int i = 2; i < argc; i++)
    if (loader.Load(argv[i]) != B_OK)
      fprintf(stderr, "resource-host: %s: %s\n", argv[i], loader.LastError().c_str());
  if (argc == 2) {
    const char* named = getenv("RESOURCE_ADDONS");
    const std::string folder =
        named != nullptr && named[0] != '\0' ? named : ProgramFolder() + "/add-ons";
    loader.LoadFolder(folder.c_str());
    if (loader.CountAddons() == 0)
      fprintf(stderr,
              "resource-host: no add-on given and none loads from %s: items show without "
              "editors\n",
              folder.c_str());
  }
  resource_file_kind kind = RESOURCE_FILE_PLAIN;
  const status_t loaded = load_resource_file(&collection, argv[1], &kind);
  if (loaded != B_OK) {
    fprintf(stderr, "resource-host: cannot read %s (%s)\n", argv[1], status_text(loaded));
    return 1;
  }
  ResourceHostWindow* window = new ResourceHostWindow(&collection, &loader, argv[1], kind);
  window->Show();
  app.Run();
  return 0;
}
