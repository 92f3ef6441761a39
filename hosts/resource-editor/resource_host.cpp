// resource-host FILE [ADD-ON...]: shows a file's resources (or the file as
// one item) with the editors of the resource-editor add-ons given, or of
// every add-on in the folder named by RESOURCE_ADDONS; Command+S saves.
#include <Application.h>
#include <Errors.h>
#include <HostWindow.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: resource-host FILE [ADD-ON...]\n");
    return 2;
  }
  BApplication app("application/x-vnd.suite-resource-host");
  BResourceCollection collection;
  resource_file_kind kind = RESOURCE_FILE_PLAIN;
  const status_t loaded = load_resource_file(&collection, argv[1], &kind);
  if (loaded != B_OK) {
    fprintf(stderr, "resource-host: cannot read %s (%s)\n", argv[1], status_text(loaded));
    return 1;
  }
  ResourceAddonLoader loader(&collection);
  for (int i = 2; i < argc; i++)
    if (loader.Load(argv[i]) != B_OK)
      fprintf(stderr, "resource-host: %s: %s\n", argv[i], loader.LastError().c_str());
  if (argc == 2 && getenv("RESOURCE_ADDONS") != nullptr)
    loader.LoadFolder(getenv("RESOURCE_ADDONS"));
  ResourceHostWindow* window = new ResourceHostWindow(&collection, &loader, argv[1], kind);
  window->Show();
  app.Run();
  return 0;
}
