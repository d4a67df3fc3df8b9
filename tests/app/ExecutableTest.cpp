// The real vorlane executable: its options, its start without a desktop,
// and files named on its command line.
#include "ImageFiles.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;
using test_support::ChildResult;

// Runs vorlane in folder with the environment changed, nothing on its input.
ChildResult RunVorlane(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                       const EnvironmentChanges& environment) {
  test_support::ChildSetup setup;
  setup.environment = environment;
  return test_support::RunChild(VORLANE_PATH, arguments, folder, setup);
}

// No window system of any kind.
const EnvironmentChanges kNoDesktop = {
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string output;  // what standard output starts with
  std::string error;   // what standard error holds
};

void PrintTo(const OptionCase& option, std::ostream* out) { *out << option.name; }

class OptionTest : public testing::TestWithParam<OptionCase> {
 protected:
  test_support::TempDir temp;
};

TEST_P(OptionTest, IsAnsweredWithoutADesktop) {
  const ChildResult result = RunVorlane(GetParam().arguments, temp.Path(), kNoDesktop);
  EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << result.standardError;
  EXPECT_TRUE(result.standardOutput.starts_with(GetParam().output)) << result.standardOutput;
  EXPECT_EQ(result.standardError, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionTest,
    testing::Values(OptionCase{"Help", {"--help"}, 0, "Usage: vorlane [FILE...]\n", ""},
                    OptionCase{"ShortHelpAfterAFile", {"a.png", "-h"}, 0, "Usage: vorlane [FILE...]\n", ""},
                    OptionCase{"Version", {"--version"}, 0, "Vorlane v" VORLANE_VERSION "\n", ""},
                    OptionCase{"UnknownOption",
                               {"--verison", "a.png"},
                               64,
                               "",
                               "vorlane: unknown option --verison\nTry 'vorlane --help' for more.\n"}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(Executable, TheHelpPointsToVorlaneTrim) {
  const test_support::TempDir temp;
  const ChildResult result = RunVorlane({"--help"}, temp.Path(), kNoDesktop);
  EXPECT_NE(result.standardOutput.find("vorlane-trim"), std::string::npos) << result.standardOutput;
}

struct DesktopCase {
  const char* name;
  EnvironmentChanges environment;
};

void PrintTo(const DesktopCase& desktop, std::ostream* out) { *out << desktop.name; }

class NoDesktopTest : public testing::TestWithParam<DesktopCase> {
 protected:
  test_support::TempDir temp;
};

TEST_P(NoDesktopTest, SaysSoInOneLineThatPointsToVorlaneTrim) {
  EnvironmentChanges environment = kNoDesktop;
  for (const auto& [name, value] : GetParam().environment) environment[name] = value;
  const ChildResult result = RunVorlane({"a.png"}, temp.Path(), environment);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1) << result.standardError;
  EXPECT_TRUE(result.standardError.starts_with("vorlane: ")) << result.standardError;
  EXPECT_NE(result.standardError.find("vorlane-trim"), std::string::npos) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, NoDesktopTest,
                         testing::Values(DesktopCase{"NoDisplay", {}},
                                         DesktopCase{"ADisplayThatCannotBeOpened", {{"DISPLAY", ":65001"}}}),
                         [](const testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

// The first bytes of a file: what format it is written in.
std::string Signature(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.begin() + std::min<std::ptrdiff_t>(4, std::ssize(bytes)));
}

// A BMP under another name: trimming writes it back in the format its name
// says, so the file shows whether the dialog trimmed it.
void WriteBmpAs(const std::filesystem::path& path) {
  const std::filesystem::path bmp = path.parent_path() / "written.bmp";
  app_test::WriteImage(bmp, 6, 4);
  std::filesystem::rename(bmp, path);
}

// The margins are left empty, so the button's batch reads every selected
// file and writes none: a trim that cuts nothing leaves each file as it was.
TEST(Executable, FilesOnTheCommandLineAreSelectedAsADropAndReadByTheButton) {
  const test_support::TempDir temp;
  std::filesystem::create_directories(temp / "sub");
  std::filesystem::create_directories(temp / "shots");
  for (const char* name : {"a.png", "notes.txt", "sub/c.jpg", "-d.png"}) WriteBmpAs(temp / name);

  // The documentation's screenshots press the trim button once the dialog is up.
  const EnvironmentChanges environment = {{"QT_QPA_PLATFORM", "offscreen"},
                                          {"VORLANE_SCREENSHOT_DIR", (temp / "shots").string()},
                                          {"VORLANE_SCREENSHOT_TRIM", "1"}};
  const ChildResult result = RunVorlane({"a.png", "notes.txt", "sub/c.jpg", "--", "-d.png"}, temp.Path(), environment);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;

  for (const char* name : {"a.png", "notes.txt", "sub/c.jpg", "-d.png"}) {
    EXPECT_EQ(Signature(temp / name).substr(0, 2), "BM") << name << ": nothing to cut, nothing written";
  }
  EXPECT_TRUE(std::filesystem::exists(temp / "shots" / "vorlane-busy.png")) << "painted during the batch";
}

}  // namespace
