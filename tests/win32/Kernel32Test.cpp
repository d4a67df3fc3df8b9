/*
 * Exercises the Win32-style module, file and clock calls on a system with slash-separated paths.
 * File tests work in a temporary folder of their own, while the executable name and the clock are
 * replaced through scoped objects that last until the end of their block. Error codes are read
 * straight after the failing call, before another call can replace them.
 */
#include "win32/Kernel32.h"

#include "support/ScopedWin32Seams.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(GetModuleFileNameTest, GivesTheRunningExecutable) {
  WCHAR buffer[4096];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
  ASSERT_GT(length, 0u);
  const std::u16string path(buffer, length);
  EXPECT_EQ(path.front(), u'/');
  EXPECT_NE(path.find(u"win32_tests"), std::u16string::npos);
}

// Eight units hold the seven characters of "/opt/vo" and the terminator, yet the result is 8, the
// buffer size, which marks a cut path. With room to spare the result is the length without
// terminator, here 24.
TEST(GetModuleFileNameTest, CutsToTheBufferLikeWin32) {
  const test_support::ScopedModuleFileName executable(u"/opt/vorlane/bin/vorlane");
  WCHAR buffer[8];
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), u"/opt/vo");
  WCHAR wide[64];
  EXPECT_EQ(GetModuleFileNameW(nullptr, wide, 64), 24u);
  EXPECT_EQ(std::u16string(wide), u"/opt/vorlane/bin/vorlane");
}

TEST(GetFileAttributesTest, TellsMissingPathsFilesAndFolders) {
  test_support::TempDir dir;
  test_support::WriteFileText(dir / "a.png", "x");
  EXPECT_EQ(GetFileAttributesW(test_support::Wide(dir / "missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(test_support::Wide(dir.Path()).c_str()), FILE_ATTRIBUTE_DIRECTORY);
  // Only the folder bit is tested, since a plain file may carry other attributes.
  EXPECT_EQ(GetFileAttributesW(test_support::Wide(dir / "a.png").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(CreateDirectoryTest, MakesAPrivateFolderOnceAndNeedsItsParent) {
  test_support::TempDir dir;
  EXPECT_EQ(CreateDirectoryW(test_support::Wide(dir / "state").c_str(), nullptr), TRUE);
  EXPECT_EQ(std::filesystem::status(dir / "state").permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(CreateDirectoryW(test_support::Wide(dir / "state").c_str(), nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(CreateDirectoryW(test_support::Wide(dir / "no" / "parent").c_str(), nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The third field is the day of the week, so this is Friday, 2 January 2009, at 03:04:05.006.
SYSTEMTIME FixedTime() { return SYSTEMTIME{2009, 1, 5, 2, 3, 4, 5, 6}; }

TEST(GetLocalTimeTest, UsesTheInstalledClock) {
  SYSTEMTIME now{};
  {
    const test_support::ScopedLocalTime clock(&FixedTime);
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, 2009);
    EXPECT_EQ(now.wMilliseconds, 6);
  }
  // The fixed clock went out of scope with the block above, so this reads the real time again.
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2024);
  EXPECT_LT(now.wMilliseconds, 1000);
}

}  // namespace
