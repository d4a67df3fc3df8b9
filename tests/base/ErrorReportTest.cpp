#include "Base/Error.h"

#include "support/RecordingMessageBoxes.h"
#include "support/ScopedWin32Seams.h"
#include "support/TempDir.h"
#include "win32/Kernel32.h"
#include "win32/WideStdio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using Base_ns::Error_cl;
using Base_ns::ErrorItem_cl;
using Base_ns::String_cl;
using Base_ns::SysError_cl;
using Base_ns::UserError_cl;
using test_support::RecordingMessageBoxes;
using test_support::TempDir;

const ErrorItem_cl kTable[] = {{1, u"空ID不能操作。"}, {104, u"There is no image file."}};

SYSTEMTIME ReadClock() { return SYSTEMTIME{2013, 5, 2, 7, 9, 3, 12, 45}; }

const HWND kOwner = reinterpret_cast<HWND>(0x1234);

// Reports go to a log beside a stand-in executable in a fresh folder.
class ErrorReportTest : public testing::Test {
 protected:
  std::filesystem::path LogPath() const { return dir_ / "Error.log"; }

  TempDir dir_;
  test_support::ScopedLocalTime clock_{&ReadClock};
  test_support::ScopedModuleFileName executable_{test_support::Wide(dir_ / "vorlane")};
  RecordingMessageBoxes boxes_;
};

SysError_cl Sys(const String_cl& className, const String_cl& remark, int line = 1201) {
  return SysError_cl(line, u"Common\\Tools\\v1.2.0\\Container\\List", className, 1, kTable, 2, remark);
}

std::vector<unsigned char> Utf16Le(std::u16string_view text) {
  std::vector<unsigned char> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  return bytes;
}

TEST_F(ErrorReportTest, SystemDescriptionWithClassNameAndNoRemark) {
  EXPECT_EQ(Sys(u"List_tl", u"").Describe(),
            u"时间:    2013-5-7 9:3:12:45\r\n"
            u"信息:    空ID不能操作。\r\n"
            u"行号:    1201\r\n"
            u"类名:    List_tl\r\n"
            u"文件:    List");
}

TEST_F(ErrorReportTest, SystemDescriptionIndentsTheRemarksCrLfOnly) {
  EXPECT_EQ(Sys(u"", u"a\r\nb").Describe(),
            u"时间:    2013-5-7 9:3:12:45\r\n"
            u"信息:    空ID不能操作。\r\n"
            u"备注:    a\r\n         b\r\n"
            u"行号:    1201\r\n"
            u"文件:    List");
  EXPECT_EQ(Sys(u"", u"a\nb\rc", -7).Describe(),
            u"时间:    2013-5-7 9:3:12:45\r\n"
            u"信息:    空ID不能操作。\r\n"
            u"备注:    a\nb\rc\r\n"
            u"行号:    -7\r\n"
            u"文件:    List");
  const SysError_cl error = Sys(u"", u"a\r\nb");
  error.Describe();
  EXPECT_EQ(error.GetRemark(), u"a\r\nb");
}

TEST_F(ErrorReportTest, SystemDescriptionWithEmptyFileName) {
  const SysError_cl error(5, u"src\\", u"", 1, kTable, 2, u"");
  EXPECT_EQ(error.Describe(), u"时间:    2013-5-7 9:3:12:45\r\n信息:    空ID不能操作。\r\n行号:    5\r\n文件:    ");
}

TEST_F(ErrorReportTest, UserDescriptionIsTheMessageAndTheRemark) {
  const UserError_cl withRemark(1, u"Image", u"Image_cl", 104, kTable, 2, u"/home/u/a.png");
  EXPECT_EQ(withRemark.Describe(), u"There is no image file.\r\n/home/u/a.png");
  const UserError_cl without(1, u"Image", u"Image_cl", 104, kTable, 2, u"");
  EXPECT_EQ(without.Describe(), u"There is no image file.");
}

TEST_F(ErrorReportTest, TwoSystemReportsAppendTwoMarkedRecords) {
  const SysError_cl first = Sys(u"List_tl", u"");
  const SysError_cl second = Sys(u"", u"r");
  first.Report(kOwner);
  second.Report(nullptr);

  std::vector<unsigned char> expected = {0xFF, 0xFE};
  for (const auto& part : {Utf16Le(first.Describe().View()), Utf16Le(u"\r\n\r\n")}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  expected.push_back(0xFF);
  expected.push_back(0xFE);
  for (const auto& part : {Utf16Le(second.Describe().View()), Utf16Le(u"\r\n\r\n")}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(test_support::ReadFileBytes(LogPath()), expected);

  ASSERT_EQ(boxes_.Boxes().size(), 2u);
  for (const auto& box : boxes_.Boxes()) {
    EXPECT_EQ(box.text, u"出现严重错误，详细信息请看日志。");
    EXPECT_EQ(box.caption, u"系统错误");
    EXPECT_EQ(box.style, 0u);
  }
  EXPECT_EQ(boxes_.Boxes()[0].owner, kOwner);
  EXPECT_EQ(boxes_.Boxes()[1].owner, nullptr);
}

TEST_F(ErrorReportTest, UserReportShowsABoxAndLogsNothing) {
  const UserError_cl error(1, u"Image", u"Image_cl", 104, kTable, 2, u"/a.png");
  const Error_cl& caught = error;
  caught.Report(kOwner);
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, u"There is no image file.\r\n/a.png");
  EXPECT_EQ(boxes_.Boxes()[0].caption, u"用户错误");
  EXPECT_EQ(boxes_.Boxes()[0].style, 0u);
  EXPECT_EQ(boxes_.Boxes()[0].owner, kOwner);
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(ErrorReportTest, CaughtAsErrorClEachKindRunsItsOwnReport) {
  try {
    throw Sys(u"List_tl", u"");
  } catch (const Error_cl& error) {
    error.Report(kOwner);
  }
  try {
    throw UserError_cl(1, u"Image", u"Image_cl", 104, kTable, 2, u"");
  } catch (const Error_cl& error) {
    error.Report(kOwner);
  }
  ASSERT_EQ(boxes_.Boxes().size(), 2u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, u"系统错误");
  EXPECT_EQ(boxes_.Boxes()[1].caption, u"用户错误");
  EXPECT_TRUE(std::filesystem::exists(LogPath()));
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

TEST_F(ErrorReportTest, AnUnopenableLogStillShowsTheWholeDescription) {
  const SysError_cl error = Sys(u"List_tl", u"");
  {
    // Another writer holds the log.
    std::unique_ptr<std::FILE, FileCloser> holder(_wfsopen(test_support::Wide(LogPath()).c_str(), u"ab+", _SH_DENYRW));
    ASSERT_TRUE(holder);
    error.Report(kOwner);
  }
  std::filesystem::remove(LogPath());
  std::filesystem::create_directory(LogPath());  // "Error.log" is a folder
  error.Report(kOwner);

  ASSERT_EQ(boxes_.Boxes().size(), 2u);
  for (const auto& box : boxes_.Boxes()) {
    EXPECT_EQ(box.text, error.Describe().View());
    EXPECT_EQ(box.caption, u"系统错误");
    EXPECT_EQ(box.style, 0u);
  }
}

TEST_F(ErrorReportTest, ALongExecutablePathStillFindsItsFolder) {
  std::filesystem::path deep = dir_.Path();
  for (char letter : std::string("defghi")) deep /= std::string(200, letter);  // over 1024 units
  std::filesystem::create_directories(deep);
  const test_support::ScopedModuleFileName deepExecutable(test_support::Wide(deep / "vorlane"));
  Sys(u"", u"").Report(nullptr);
  EXPECT_TRUE(std::filesystem::exists(deep / "Error.log"));
}

}  // namespace
