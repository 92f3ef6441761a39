// The windowed restart tool: the application starts the desktop programs
// that are not running and opens the main window.
#include "monitor.h"
#include "services.h"
#include "sorvixwindow.h"

#include <Application.h>
#include <ProcessTable.h>

namespace {

class SorvixApplication : public BApplication {
 public:
  SorvixApplication() : BApplication("application/x-vnd.QX-Sorvix2.0") {}
  void AboutRequested() override { (new sorvix::AboutWindow(BRect(410, 316, 659, 522)))->Show(); }
};

}  // namespace

int main() {
  SorvixApplication* app = new SorvixApplication();
  platform::ProcessTable* table = platform::process_table();
  if (!table->IsRunning(sorvix::kServices[sorvix::kTracker].signature))
    sorvix::Launch(sorvix::kTracker);
  if (!table->IsRunning(sorvix::kServices[sorvix::kDeskbar].signature))
    sorvix::Launch(sorvix::kDeskbar);
  sorvix::SorvixWindow* window = new sorvix::SorvixWindow(BRect(280, 280, 570, 570));
  window->Show();
  app->Run();
  delete app;
  return 0;
}
