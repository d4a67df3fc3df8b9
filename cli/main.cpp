// vorlane-trim: trims fixed margins off image files in place, through the
// same selection rule and the same trim loop as the dialog's trim button.
#include "ProgressLine.h"
#include "TrimArguments.h"

#include "Base/Error.h"
#include "Base/String.h"
#include "app/PathParts.h"
#include "app/TrimImages.h"
#include "app/Version.h"
#include "ui/WindowBackend.h"
#include "ui/headless/HeadlessBackend.h"
#include "win32/PathText.h"

#include <cstdio>
#include <exception>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitTrimmed = 0;
constexpr int kExitUserError = 1;
constexpr int kExitSystemError = 2;
constexpr int kExitUsage = 64;  // EX_USAGE

void PrintTo(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void PrintError(std::string_view text) { PrintTo(stderr, "vorlane-trim: " + std::string(text) + "\n"); }

// The files that the selection rule keeps, in the order given; every other
// name gets one line on standard error.
std::list<Base_ns::String_cl> SelectImages(const std::vector<std::string>& files) {
  std::list<Base_ns::String_cl> selection;
  for (const std::string& file : files) {
    Base_ns::String_cl path(win32_port::PathBytesToWide(file));
    if (IsImagePath(path)) {
      selection.push_back(std::move(path));
    } else {
      PrintError("skipped " + file + ": not a .bmp, .gif, .png or .jpg file");
    }
  }
  return selection;
}

TrimMargins ToTrimMargins(const vorlane_cli::MarginArguments& margins) {
  TrimMargins result{};
  result.top = margins.top;
  result.bottom = margins.bottom;
  result.left = margins.left;
  result.right = margins.right;
  return result;
}

int Trim(const vorlane_cli::TrimArguments& arguments) {
  const std::list<Base_ns::String_cl> selection = SelectImages(arguments.files);
  if (selection.empty()) {
    PrintError("no file to trim");
    return kExitUserError;
  }
  // Error boxes print their caption and text on standard error.
  ui_port::HeadlessBackend windowSystem(ui_port::HeadlessBackend::BoxOutput::PrintToStandardError);
  const ui_port::BackendInstallation installation(windowSystem);
  vorlane_cli::ProgressLine progress(stderr, vorlane_cli::ShouldShowProgress(stderr, arguments.quiet));
  try {
    TrimImageFiles(selection, ToTrimMargins(arguments.margins),
                   [&progress](int index, int count, const Base_ns::String_cl& path) {
                     progress.Show(index + 1, count, win32_port::WideToPathBytes(path.View()));
                   });
  } catch (const Base_ns::Error_cl& error) {
    progress.Clear();
    error.Report(nullptr);
    return error.IsSystemError() != 0 ? kExitSystemError : kExitUserError;
  }
  return kExitTrimmed;
}

int Run(const std::vector<std::string>& commandLine) {
  vorlane_cli::TrimArguments arguments;
  try {
    arguments = vorlane_cli::ParseTrimArguments(commandLine);
  } catch (const vorlane_cli::UsageError& error) {
    PrintError(error.what());
    PrintTo(stderr,
            "Usage: vorlane-trim [--top N] [--bottom N] [--left N] [--right N] [--quiet] FILE...\n"
            "Try 'vorlane-trim --help' for more.\n");
    return kExitUsage;
  }
  switch (arguments.action) {
    case vorlane_cli::TrimArguments::Action::ShowHelp:
      PrintTo(stdout, vorlane_cli::UsageText());
      return kExitTrimmed;
    case vorlane_cli::TrimArguments::Action::ShowVersion: {
      Base_ns::String_cl version(u"Vorlane ");
      version.Append(kVorlaneVersionText);
      PrintTo(stdout, win32_port::WideToPathBytes(version.View()) + "\n");
      return kExitTrimmed;
    }
    case vorlane_cli::TrimArguments::Action::Trim:
      break;
  }
  return Trim(arguments);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    // Outside the error model (running out of memory): no log, but a clear
    // line and a failing status rather than an abort.
    PrintError(error.what());
    return kExitSystemError;
  }
}
