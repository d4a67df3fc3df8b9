// Runs the real vorlane-trim on real files in a temporary folder. The
// executable is copied into the folder first, so that its error log lands
// there too.
#include "cli/BmpFiles.h"
#include "cli/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <vector>

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using Arguments = std::vector<std::string>;

const Arguments kMargins = {"--top", "10", "--bottom", "20", "--left", "5", "--right", "15"};

Arguments WithMargins(const Arguments& files) {
  Arguments arguments = kMargins;
  arguments.insert(arguments.end(), files.begin(), files.end());
  return arguments;
}

// The UTF-16LE bytes of a text, as the error log holds it.
std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::size_t CountOccurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class TrimCommandTest : public testing::Test {
 protected:
  TrimCommandTest() {
    fs::create_directory(ProgramFolder());
    fs::create_directory(Files());
    fs::copy_file(VORLANE_TRIM_PATH, Program());
  }

  fs::path ProgramFolder() const { return temp_ / "bin"; }
  fs::path Program() const { return ProgramFolder() / "vorlane-trim"; }
  fs::path ErrorLog() const { return ProgramFolder() / "Error.log"; }
  fs::path Files() const { return temp_ / "files"; }
  fs::path File(const std::string& name) const { return Files() / name; }

  ChildResult Run(const Arguments& arguments, ErrorStream errorStream = ErrorStream::File) const {
    return RunChild(Program(), arguments, Files(), errorStream);
  }

  void WriteImage(const std::string& name, int width, int height) const { WriteBmp24(File(name), width, height); }

  static std::optional<PixelSize> SizeOf(const fs::path& path) { return ReadBmpSize(path); }

  test_support::TempDir temp_;
};

TEST_F(TrimCommandTest, TrimsEveryFileInTheOrderGivenAndExitsZero) {
  WriteImage("a.bmp", 100, 80);
  WriteImage("B.BMP", 60, 50);
  WriteImage("照片 1.Bmp", 40, 40);
  WriteImage("\xff\xfe.bmp", 30, 31);  // a name that is not UTF-8
  const ChildResult result = Run(WithMargins({"a.bmp", "B.BMP", "照片 1.Bmp", "\xff\xfe.bmp"}));

  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardError, "");  // no progress line off a terminal
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(SizeOf(File("a.bmp")), (PixelSize{80, 50}));
  EXPECT_EQ(SizeOf(File("B.BMP")), (PixelSize{40, 20}));
  EXPECT_EQ(SizeOf(File("照片 1.Bmp")), (PixelSize{20, 10}));
  EXPECT_EQ(SizeOf(File("\xff\xfe.bmp")), (PixelSize{10, 1}));
  EXPECT_FALSE(fs::exists(ErrorLog()));
}

TEST_F(TrimCommandTest, MissingMarginsAreZeroSoTheImageKeepsItsSize) {
  WriteImage("a.bmp", 33, 17);
  const ChildResult result = Run({"--left", "3", "a.bmp"});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(SizeOf(File("a.bmp")), (PixelSize{30, 17}));
}

TEST_F(TrimCommandTest, SkipsOtherNamesWithOneLineEachAndTrimsTheRest) {
  const std::vector<std::string> skipped = {"notes.txt", "photo.jpeg", "archive.png.zip", "pics.gif/photo", "noext"};
  fs::create_directory(File("pics.gif"));
  for (const std::string& name : skipped) WriteImage(name, 40, 40);
  WriteImage("kept.bmp", 40, 40);
  Arguments files = skipped;
  files.insert(files.begin() + 2, "kept.bmp");

  const ChildResult result = Run(WithMargins(files));

  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(SizeOf(File("kept.bmp")), (PixelSize{20, 10}));
  EXPECT_EQ(CountOccurrences(result.standardError, "\n"), skipped.size()) << result.standardError;
  for (const std::string& name : skipped) {
    EXPECT_EQ(CountOccurrences(result.standardError, "skipped " + name + ":"), 1u) << result.standardError;
    EXPECT_EQ(SizeOf(File(name)), (PixelSize{40, 40})) << name;
  }
}

TEST_F(TrimCommandTest, NothingToTrimIsAUserError) {
  WriteImage("photo.jpeg", 40, 40);
  const ChildResult result = Run({"photo.jpeg"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.standardError.find("skipped photo.jpeg:"), std::string::npos) << result.standardError;
  EXPECT_NE(result.standardError.find("no file to trim"), std::string::npos) << result.standardError;
  EXPECT_EQ(SizeOf(File("photo.jpeg")), (PixelSize{40, 40}));
}

// The batch meets a bad third file: what becomes of it and of the others.
struct StopCase {
  const char* name;
  void (*makeThirdFile)(const fs::path& path);
  const char* thirdFileName;
  int exitStatus;
  const char* box;  // caption and text as the box prints them
  bool logged;
};

void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.name; }

class StopAtFirstErrorTest : public TrimCommandTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopAtFirstErrorTest, KeepsEarlierFilesTrimmedAndLaterFilesUntouched) {
  const StopCase& stop = GetParam();
  WriteImage("1.bmp", 100, 80);
  WriteImage("2.bmp", 100, 80);
  if (stop.makeThirdFile != nullptr) stop.makeThirdFile(File(stop.thirdFileName));
  WriteImage("4.bmp", 100, 80);
  WriteImage("5.bmp", 100, 80);
  const std::vector<unsigned char> thirdBefore = ReadFileBytes(File(stop.thirdFileName));
  const std::vector<unsigned char> fourthBefore = ReadFileBytes(File("4.bmp"));
  const std::vector<unsigned char> fifthBefore = ReadFileBytes(File("5.bmp"));

  const ChildResult result = Run(WithMargins({"1.bmp", "2.bmp", stop.thirdFileName, "4.bmp", "5.bmp"}));

  EXPECT_EQ(result.exitStatus, stop.exitStatus) << result.standardError;
  EXPECT_EQ(SizeOf(File("1.bmp")), (PixelSize{80, 50}));
  EXPECT_EQ(SizeOf(File("2.bmp")), (PixelSize{80, 50}));
  EXPECT_EQ(ReadFileBytes(File(stop.thirdFileName)), thirdBefore);
  EXPECT_EQ(ReadFileBytes(File("4.bmp")), fourthBefore);
  EXPECT_EQ(ReadFileBytes(File("5.bmp")), fifthBefore);
  EXPECT_EQ(CountOccurrences(result.standardError, stop.box), 1u) << result.standardError;
  EXPECT_EQ(fs::exists(ErrorLog()), stop.logged);
}

INSTANTIATE_TEST_SUITE_P(
    ThirdFiles, StopAtFirstErrorTest,
    testing::Values(StopCase{"Undecodable",
                             [](const fs::path& path) { test_support::WriteFileText(path, "not an image"); }, "3.png",
                             1, "用户错误: ", false},
                    StopCase{"Missing", nullptr, "3.gif", 1, "用户错误: ", false},
                    StopCase{"MarginsLeaveNoPixels", [](const fs::path& path) { WriteBmp24(path, 20, 80); }, "3.bmp", 2,
                             "系统错误: 出现严重错误，详细信息请看日志。\n", true}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Several trims of one file at once: a save writes only over the file that
// its trim read, so each trim that reports success has cut its margins off
// and the others fail with the save error; none is lost.
TEST_F(TrimCommandTest, TrimsOfOneFileAtOnceEachApplyOrFail) {
  constexpr int kTrims = 8;
  constexpr int kSide = 1000;
  WriteImage("shared.bmp", kSide, kSide);
  std::vector<std::future<ChildResult>> trims;
  for (int i = 0; i < kTrims; ++i) {
    trims.push_back(std::async(std::launch::async, [this] {
      return Run({"--left", "1", "--right", "1", "shared.bmp"});
    }));
  }
  int applied = 0;
  for (std::future<ChildResult>& trim : trims) {
    const ChildResult result = trim.get();
    if (result.exitStatus == 0) {
      ++applied;
    } else {
      EXPECT_EQ(result.exitStatus, 1) << result.standardError;
      EXPECT_NE(result.standardError.find("Fail to save file."), std::string::npos) << result.standardError;
    }
  }
  EXPECT_GE(applied, 1);
  EXPECT_EQ(SizeOf(File("shared.bmp")), (PixelSize{kSide - 2 * applied, kSide}));
  EXPECT_EQ(std::distance(fs::directory_iterator(Files()), fs::directory_iterator()), 1);
}

TEST_F(TrimCommandTest, ASystemErrorAppendsOneRecordToTheLogBesideTheExecutable) {
  WriteImage("small.bmp", 20, 20);
  const ChildResult first = Run(WithMargins({"small.bmp"}));
  const ChildResult second = Run(WithMargins({"small.bmp"}));
  ASSERT_EQ(first.exitStatus, 2) << first.standardError;
  ASSERT_EQ(second.exitStatus, 2) << second.standardError;

  const std::vector<unsigned char> bytes = ReadFileBytes(ErrorLog());
  const std::string log(bytes.begin(), bytes.end());
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(0, 2), "\xff\xfe");
  EXPECT_EQ(CountOccurrences(log, "\xff\xfe"), 2u);
  EXPECT_EQ(CountOccurrences(log, Utf16Le(u"信息:    裁剪区域设置不正确。\r\n")), 2u);
  EXPECT_EQ(CountOccurrences(log, Utf16Le(u"类名:    Image_cl\r\n")), 2u);
  EXPECT_EQ(log.substr(log.size() - 8), Utf16Le(u"\r\n\r\n"));
  EXPECT_FALSE(fs::exists(Files() / "Error.log"));
}

struct UsageCase {
  Arguments arguments;
  const char* reason;
};

void PrintTo(const UsageCase& usage, std::ostream* out) {
  *out << '[';
  for (const std::string& argument : usage.arguments) *out << ' ' << argument;
  *out << " ]";
}

class UsageTest : public TrimCommandTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, ExitsWithStatus64AndTrimsNothing) {
  WriteImage("a.bmp", 100, 80);
  const ChildResult result = Run(GetParam().arguments);
  EXPECT_EQ(result.exitStatus, 64);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError.rfind("vorlane-trim: ", 0), 0u) << result.standardError;
  EXPECT_NE(result.standardError.find(GetParam().reason), std::string::npos) << result.standardError;
  EXPECT_NE(result.standardError.find("Usage: vorlane-trim"), std::string::npos) << result.standardError;
  EXPECT_EQ(SizeOf(File("a.bmp")), (PixelSize{100, 80}));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UsageTest,
                         testing::Values(UsageCase{{}, "no file given"},
                                         UsageCase{{"--top", "ten", "a.bmp"}, "not 'ten'"},
                                         UsageCase{{"-r", "2147483648", "a.bmp"}, "whole number"},
                                         UsageCase{{"a.bmp", "--bottom"}, "needs a number"},
                                         UsageCase{{"--margin", "3", "a.bmp"}, "unknown option"}));

TEST_F(TrimCommandTest, VersionAndHelpGoToStandardOutput) {
  const ChildResult version = Run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput, "Vorlane v" VORLANE_VERSION "\n");
  EXPECT_EQ(version.standardError, "");

  const ChildResult help = Run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.standardOutput.rfind("Usage: vorlane-trim [--top N] [--bottom N] [--left N] [--right N]", 0), 0u);
  EXPECT_EQ(help.standardError, "");
}

TEST_F(TrimCommandTest, OnATerminalOneProgressLineIsRewrittenForEachFile) {
  WriteImage("a.bmp", 100, 80);
  WriteImage("b.bmp", 100, 80);
  const ChildResult result = Run(WithMargins({"a.bmp", "b.bmp"}), ErrorStream::Terminal);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError,
            "\r\x1b[KTrimming file 1 of 2: a.bmp"
            "\r\x1b[KTrimming file 2 of 2: b.bmp"
            "\r\x1b[K");
}

TEST_F(TrimCommandTest, QuietShowsNoProgressEvenOnATerminal) {
  WriteImage("a.bmp", 100, 80);
  const ChildResult result = Run(WithMargins({"--quiet", "a.bmp"}), ErrorStream::Terminal);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(SizeOf(File("a.bmp")), (PixelSize{80, 50}));
}

TEST_F(TrimCommandTest, AnErrorBoxStartsOnAWipedLine) {
  WriteImage("a.bmp", 100, 80);
  WriteImage("small.bmp", 10, 10);
  const ChildResult result = Run(WithMargins({"a.bmp", "small.bmp"}), ErrorStream::Terminal);
  EXPECT_EQ(result.exitStatus, 2);
  // The terminal turns each line feed into CR LF.
  EXPECT_EQ(result.standardError,
            "\r\x1b[KTrimming file 1 of 2: a.bmp"
            "\r\x1b[KTrimming file 2 of 2: small.bmp"
            "\r\x1b[K系统错误: 出现严重错误，详细信息请看日志。\r\n");
}

}  // namespace
}  // namespace cli_test
