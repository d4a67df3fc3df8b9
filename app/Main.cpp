// The application object and the process's entry point: the dialog runs on
// Qt, with the executable's resources.
#include "app/QuenbyApp.h"
#include "app/Resources.h"
#include "ui/WindowBackend.h"

CQuenbyApp theApp;

int main(int argc, char* argv[]) {
  const std::unique_ptr<ui_port::WindowBackend> windows = ui_port::CreateQtBackend(argc, argv);
  const ui_port::BackendInstallation installation(*windows);
  mfc_port::SetModuleResources(&QuenbyResources());
  return AfxWinMain();
}
