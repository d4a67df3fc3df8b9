// What the dialog's error box says when a file is refused or cannot be
// written: the fixed message, the path, and on a line of its own the reason
// the engine or the system gave. Such an error leaves no log record.
#include "AppFixture.h"
#include "ImageFiles.h"

#include "support/ScopedSaveFailure.h"
#include "support/SourceTree.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using app_test::AppTest;
using app_test::Wide;
using test_support::ReadFileBytes;
using ui_port::HeadlessDialog;
namespace fs = std::filesystem;

class ErrorBoxTest : public AppTest {
 protected:
  // Drops the file, cuts one row off its top and closes the dialog.
  void TrimOneRow(const fs::path& file) {
    RunDialog([&](CQuenbyDlg&, HeadlessDialog& window) {
      window.DropFiles({Wide(file)});
      window.Type(IDC_EDIT_TOP, u"1");
      window.Click(IDC_BUTTON_TRIM);
      window.PressEscape();
    });
  }

  // The one box shown, which must be a user error's.
  std::u16string UserErrorBoxText() const {
    EXPECT_EQ(Boxes().size(), 1u);
    if (Boxes().empty()) return {};
    EXPECT_EQ(Boxes()[0].caption, u"用户错误");
    EXPECT_EQ(Boxes()[0].style, 0u);
    return Boxes()[0].text;
  }
};

struct RefusedFile {
  const char* name;
  const char* fileName;
  std::function<void(const fs::path&)> make;
  std::u16string reason;
};
void PrintTo(const RefusedFile& value, std::ostream* out) { *out << value.name; }

class RefusedFileBoxTest : public ErrorBoxTest, public testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedFileBoxTest, ShowsTheDecodersReasonBelowThePath) {
  const fs::path file = ImagePath(GetParam().fileName);
  GetParam().make(file);
  const auto before = ReadFileBytes(file);

  TrimOneRow(file);

  EXPECT_EQ(UserErrorBoxText(), u"Unexpected image file format.\r\n" + Wide(file) + u"\r\n" + GetParam().reason);
  EXPECT_EQ(ReadFileBytes(file), before);
  EXPECT_FALSE(fs::exists(ErrorLog()));
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedFileBoxTest,
                         testing::Values(RefusedFile{"DamagedPng", "damaged.png",
                                                     [](const fs::path& path) {
                                                       fs::copy_file(test_support::SourceTreePath(
                                                                         "tests/data/pngsuite/xcsn0g01.png"),
                                                                     path);
                                                     },
                                                     u"corrupt image data"},
                                         RefusedFile{"TruncatedJpeg", "cut.jpg",
                                                     [](const fs::path& path) {
                                                       app_test::WriteImage(path, 64, 48);
                                                       fs::resize_file(path, fs::file_size(path) / 2);
                                                     },
                                                     u"truncated image data"}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a save goes wrong, and the reason the box gives for it.
struct FailedSave {
  const char* name;
  // Makes every save fail for as long as what it returns lives.
  std::function<std::shared_ptr<void>(const fs::path& file)> arrange;
  std::u16string reason;
};
void PrintTo(const FailedSave& value, std::ostream* out) { *out << value.name; }

class FailedSaveBoxTest : public ErrorBoxTest, public testing::WithParamInterface<FailedSave> {};

TEST_P(FailedSaveBoxTest, ShowsTheSystemsReasonBelowThePath) {
  const fs::path file = Image("photo.png", 20, 10);
  {
    const std::shared_ptr<void> failing = GetParam().arrange(file);
    TrimOneRow(file);
  }
  EXPECT_EQ(UserErrorBoxText(), u"Fail to save file.\r\n" + Wide(file) + u"\r\n" + GetParam().reason);
  EXPECT_FALSE(fs::exists(ErrorLog()));
}

INSTANTIATE_TEST_SUITE_P(Saves, FailedSaveBoxTest,
                         testing::Values(FailedSave{"DiskFull",
                                                    [](const fs::path&) {
                                                      return std::make_shared<test_support::ScopedSaveFailure>(
                                                          Gdiplus::SaveStep::Write, ENOSPC);
                                                    },
                                                    u"No space left on device"},
                                         // As a folder the user may not write refuses the new file.
                                         FailedSave{"FolderNotWritable",
                                                    [](const fs::path&) {
                                                      return std::make_shared<test_support::ScopedSaveFailure>(
                                                          Gdiplus::SaveStep::Create, EACCES);
                                                    },
                                                    u"Permission denied"},
                                         // Another program writes the file while it is trimmed.
                                         FailedSave{"FileChangedMeanwhile",
                                                    [](const fs::path& file) {
                                                      return std::make_shared<test_support::ScopedSaveStepHook>(
                                                          Gdiplus::SaveStep::Check,
                                                          [file] { test_support::WriteFileText(file, "new"); });
                                                    },
                                                    u"file changed since it was read"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
