// The application object and the process's entry point: the dialog runs on
// Qt, with the executable's resources. Files on the command line are the
// application's; --help and --version are answered before Qt starts, so
// that they work without a desktop.
#include "Base/String.h"
#include "app/QuenbyApp.h"
#include "app/Resources.h"
#include "app/Version.h"
#include "posix/PathText.h"
#include "ui/WindowBackend.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

CQuenbyApp theApp;

namespace {

constexpr int kExitDone = 0;
constexpr int kExitNoDesktop = 1;
constexpr int kExitUsage = 64;  // EX_USAGE

constexpr std::string_view kHelp =
    "Usage: vorlane [FILE...]\n"
    "Opens the Vorlane dialog, which trims fixed margins off images in place.\n"
    "The FILEs are selected as if they were dropped on the window: those named\n"
    ".bmp, .gif, .png or .jpg, in any letter case.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             every argument after it is a file\n"
    "\n"
    "Vorlane needs a desktop (X11 or Wayland). To trim in a terminal or a script,\n"
    "use vorlane-trim (see vorlane-trim --help).\n";

void Print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

enum class Action { OpenDialog, ShowHelp, ShowVersion, RefuseOption };

struct Options {
  Action action = Action::OpenDialog;
  std::string refused;
};

// The options before "--"; every other argument is a file.
Options ReadOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "-h" || argument == "--help") return {Action::ShowHelp, {}};
    if (argument == "--version") return {Action::ShowVersion, {}};
    if (argument.size() > 1 && argument.front() == '-') return {Action::RefuseOption, std::string(argument)};
  }
  return {};
}

// Qt found no display to open the window on; it would abort next.
void NoDesktop() {
  Print(stderr,
        "vorlane: no desktop display could be opened (Vorlane needs X11 or Wayland); "
        "to trim on the command line, use vorlane-trim\n");
  std::_Exit(kExitNoDesktop);
}

}  // namespace

int main(int argc, char* argv[]) {
  const Options options = ReadOptions(argc, argv);
  switch (options.action) {
    case Action::ShowHelp:
      Print(stdout, kHelp);
      return kExitDone;
    case Action::ShowVersion: {
      Base_ns::String_cl version(u"Vorlane ");
      version.Append(kVorlaneVersionText);
      Print(stdout, posix::WideToPathBytes(version.View()) + "\n");
      return kExitDone;
    }
    case Action::RefuseOption:
      Print(stderr, "vorlane: unknown option " + options.refused + "\nTry 'vorlane --help' for more.\n");
      return kExitUsage;
    case Action::OpenDialog:
      break;
  }

  // Qt gets the program's name only: the rest of the command line is ours.
  int qtArgc = 1;
  const std::unique_ptr<ui_port::WindowBackend> windows = ui_port::CreateQtBackend(qtArgc, argv, &NoDesktop);
  const ui_port::BackendInstallation installation(*windows);
  mfc_port::SetModuleResources(&QuenbyResources());
  return AfxWinMain(argc, argv);
}
