// Where vorlane-trim keeps its error log: an installed program (cmake
// --install, as the Debian package is made) in the user's state folder,
// never in its bin folder; the program run from where it was built, or
// copied alone, beside itself.
#include "cli/CommandFixture.h"
#include "support/ShellCommand.h"

#include <filesystem>
#include <string>

namespace cli_test {
namespace {

namespace fs = std::filesystem;

class InstalledLogTest : public CommandTest {
 protected:
  // A picture smaller than the margins: a system error, with its record.
  ChildResult TrimTooSmall(const fs::path& program) const {
    WriteImage("small.bmp", 20, 20);
    ChildSetup setup;
    setup.environment["HOME"] = (temp_ / "home").string();
    setup.environment["XDG_STATE_HOME"] = std::nullopt;
    return RunChild(program, WithMargins({"small.bmp"}), Files(), setup);
  }

  fs::path StateLog() const { return temp_ / "home" / ".local" / "state" / "vorlane" / "Error.log"; }
};

TEST_F(InstalledLogTest, AnInstalledProgramLogsInTheStateFolder) {
  const fs::path prefix = temp_ / "prefix";
  const test_support::CommandOutput installed = test_support::RunShellCommand(
      "'" VORLANE_CMAKE "' --install '" VORLANE_BUILD_DIR "' --prefix '" + prefix.string() + "' 2>&1");
  ASSERT_EQ(installed.exitStatus, 0) << installed.output;
  fs::create_directory(temp_ / "home");

  const ChildResult result = TrimTooSmall(prefix / "bin" / "vorlane-trim");
  EXPECT_EQ(result.exitStatus, 2) << result.standardError;
  EXPECT_EQ(result.standardError,
            "vorlane-trim: small.bmp: 裁剪区域设置不正确。 (details in " + StateLog().string() + ")\n");
  EXPECT_TRUE(fs::is_regular_file(StateLog()));
  EXPECT_FALSE(fs::exists(prefix / "bin" / "Error.log"));
}

TEST_F(InstalledLogTest, AProgramCopiedAloneLogsBesideItself) {
  const ChildResult result = TrimTooSmall(Program());
  EXPECT_EQ(result.exitStatus, 2) << result.standardError;
  EXPECT_EQ(result.standardError,
            "vorlane-trim: small.bmp: 裁剪区域设置不正确。 (details in " + ErrorLog().string() + ")\n");
  EXPECT_FALSE(fs::exists(StateLog()));
}

}  // namespace
}  // namespace cli_test
