// The application in the headless window system: its resources installed,
// its executable (and so "Error.log") and the home folder inside a
// temporary folder, every box recorded.
#pragma once

#include "app/QuenbyApp.h"
#include "app/QuenbyDlg.h"
#include "app/Resource.h"
#include "support/ScopedEnvironment.h"
#include "support/ScopedModuleResources.h"
#include "support/ScopedWin32Seams.h"
#include "support/TempDir.h"
#include "ui/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app_test {

// Points the executable's path and HOME into a folder for as long as it lives.
class PlacedProcess {
 public:
  explicit PlacedProcess(const std::filesystem::path& root);
  PlacedProcess(const PlacedProcess&) = delete;
  PlacedProcess& operator=(const PlacedProcess&) = delete;

  const std::filesystem::path& ExecutableFolder() const { return executableFolder_; }
  const std::filesystem::path& Home() const { return home_; }

 private:
  std::filesystem::path executableFolder_;
  std::filesystem::path home_;
  test_support::ScopedEnvironment homeVariable_;
  test_support::ScopedEnvironment stateVariable_{"XDG_STATE_HOME", std::nullopt};
  test_support::ScopedModuleFileName executable_;
  test_support::ScopedModuleResources resources_;
};

class AppTest : public testing::Test {
 protected:
  // Runs the main dialog modally with driver acting as the user.
  INT_PTR RunDialog(const std::function<void(CQuenbyDlg&, ui_port::HeadlessDialog&)>& driver);

  // A fresh file or folder path under the images folder.
  std::filesystem::path ImagePath(const std::string& name) const;
  // A pattern image of this size at ImagePath(name).
  std::filesystem::path Image(const std::string& name, int width, int height) const;

  std::filesystem::path ErrorLog() const { return placed.ExecutableFolder() / "Error.log"; }
  // The log's text without its byte-order marks; empty when there is no log.
  std::u16string ErrorLogText() const;

  const std::vector<ui_port::RecordedMessageBox>& Boxes() const { return backend.MessageBoxes(); }

  test_support::TempDir temp;
  PlacedProcess placed{temp.Path()};
  ui_port::HeadlessBackend backend;
  ui_port::BackendInstallation installation{backend};
  CQuenbyApp app;
};

std::u16string Wide(const std::filesystem::path& path);
std::vector<std::u16string> Wide(const std::vector<std::filesystem::path>& paths);
std::vector<std::u16string> SelectionOf(const CQuenbyDlg& dialog);

}  // namespace app_test
