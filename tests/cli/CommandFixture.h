// Runs the real vorlane-trim on real files in a temporary folder. The
// executable is copied into the folder first, so that its error log lands
// there too.
#pragma once

#include "cli/BmpFiles.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cli_test {

using Arguments = std::vector<std::string>;
using test_support::ChildResult;
using test_support::ChildSetup;
using test_support::ErrorStream;
using test_support::RunChild;

// Top 10, bottom 20, left 5, right 15: a 100 x 80 image becomes 80 x 50.
Arguments WithMargins(const Arguments& rest);

std::size_t CountOccurrences(const std::string& text, const std::string& part);

// The lines of a text, each without its line feed.
std::vector<std::string> Lines(const std::string& text);

class CommandTest : public testing::Test {
 public:
  CommandTest();

  std::filesystem::path ProgramFolder() const { return temp_ / "bin"; }
  std::filesystem::path Program() const { return ProgramFolder() / "vorlane-trim"; }
  std::filesystem::path ErrorLog() const { return ProgramFolder() / "Error.log"; }
  std::filesystem::path Files() const { return temp_ / "files"; }
  std::filesystem::path File(const std::string& name) const { return Files() / name; }

  ChildResult Run(const Arguments& arguments, const ChildSetup& setup = {}) const {
    return RunChild(Program(), arguments, Files(), setup);
  }

  void WriteImage(const std::string& name, int width, int height) const { WriteBmp24(File(name), width, height); }
  void WriteJunk(const std::string& name) const;
  std::optional<PixelSize> SizeOf(const std::string& name) const { return ReadBmpSize(File(name)); }
  std::vector<unsigned char> BytesOf(const std::string& name) const { return test_support::ReadFileBytes(File(name)); }

  // The names in the files' folder, sorted.
  std::vector<std::string> FolderListing() const;

  test_support::TempDir temp_;
};

}  // namespace cli_test
