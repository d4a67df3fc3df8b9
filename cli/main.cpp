// vorlane-trim: trims fixed margins off image files in place (or into copies
// in another folder), through the same selection rule and the same trim of
// each file as the dialog's trim button.
#include "Batch.h"
#include "FileList.h"
#include "Messages.h"
#include "OutputFiles.h"
#include "TrimArguments.h"

#include "Base/String.h"
#include "app/Version.h"
#include "app/trim/FormatTexts.h"
#include "app/trim/PathParts.h"
#include "posix/PathText.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kExitTrimmed = 0;
constexpr int kExitUserError = 1;
constexpr int kExitSystemError = 2;
constexpr int kExitUsage = 64;  // EX_USAGE

using vorlane_cli::Print;
using vorlane_cli::ProgramMessage;

// The files that the selection rule keeps, in the order given; every other
// name gets one line on standard error.
std::vector<std::string> SelectImages(const std::vector<std::string>& names) {
  std::vector<std::string> selection;
  for (const std::string& name : names) {
    if (IsImagePath(Base_ns::String_cl(posix::PathBytesToWide(name)))) {
      selection.push_back(name);
    } else {
      Print(stderr, vorlane_cli::FileMessage(name, "skipped, not a " + SelectedExtensionsText("or") + " file"));
    }
  }
  return selection;
}

// The files named on the command line, then those of the lists.
std::vector<std::string> NamesToTrim(const vorlane_cli::TrimArguments& arguments) {
  std::vector<std::string> names = arguments.files;
  const char separator = arguments.nullSeparated ? '\0' : '\n';
  for (const std::string& list : arguments.fileLists) {
    std::vector<std::string> listed = vorlane_cli::ReadFileList(list, separator);
    names.insert(names.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
  }
  return names;
}

int Trim(const vorlane_cli::TrimArguments& arguments) {
  if (!arguments.outputDir.empty()) {
    if (const std::string problem = vorlane_cli::OutputFolderProblem(arguments.outputDir); !problem.empty()) {
      Print(stderr, vorlane_cli::FileMessage(arguments.outputDir, problem));
      return kExitUserError;
    }
  }
  std::vector<std::string> selection;
  try {
    selection = SelectImages(NamesToTrim(arguments));
  } catch (const vorlane_cli::FileListError& error) {
    Print(stderr, ProgramMessage(error.what()));
    return kExitUserError;
  }
  if (selection.empty()) {
    Print(stderr, ProgramMessage("no file to trim"));
    return kExitUserError;
  }
  vorlane_cli::BatchOptions options;
  options.margins =
      TrimMargins{arguments.margins.top, arguments.margins.bottom, arguments.margins.left, arguments.margins.right};
  options.jobs = arguments.jobs;
  options.keepGoing = arguments.keepGoing;
  options.dryRun = arguments.dryRun;
  options.verbose = arguments.verbose;
  options.quiet = arguments.quiet;
  options.outputDir = arguments.outputDir;
  return vorlane_cli::RunBatch(selection, options);
}

int Run(const std::vector<std::string>& commandLine) {
  vorlane_cli::TrimArguments arguments;
  try {
    arguments = vorlane_cli::ParseTrimArguments(commandLine);
  } catch (const vorlane_cli::UsageError& error) {
    Print(stderr, ProgramMessage(error.what()) + vorlane_cli::UsageHint());
    return kExitUsage;
  }
  switch (arguments.action) {
    case vorlane_cli::TrimArguments::Action::ShowHelp:
      Print(stdout, vorlane_cli::UsageText());
      return kExitTrimmed;
    case vorlane_cli::TrimArguments::Action::ShowVersion: {
      Base_ns::String_cl version(u"Vorlane ");
      version.Append(kVorlaneVersionText);
      Print(stdout, posix::WideToPathBytes(version.View()) + "\n");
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
    Print(stderr, ProgramMessage(error.what()));
    return kExitSystemError;
  }
}
