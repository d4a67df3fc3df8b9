/*
 * Checks the wide-character stdio calls on real files: append mode, exclusive opening, failed
 * opens and changing the length. Streams are held by an owning pointer, so closing one, which also
 * ends its hold on the file, happens at scope end or on reset.
 */
#include "win32/WideStdio.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace {

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using Stream = std::unique_ptr<std::FILE, Closer>;

TEST(WideStdioTest, AppendsInBinaryAndCreatesTheFile) {
  test_support::TempDir dir;
  const std::u16string path = test_support::Wide(dir / "Error.log");
  // The stream closes at the end of each pass; otherwise the second open would be refused. Binary
  // mode keeps \r\n and \n as written.
  for (const char* chunk : {"a\r\n", "b\n"}) {
    Stream stream(_wfsopen(path.c_str(), u"ab+", _SH_DENYRW));
    ASSERT_TRUE(stream);
    std::fputs(chunk, stream.get());
  }
  const auto bytes = test_support::ReadFileBytes(dir / "Error.log");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a\r\nb\n");
}

TEST(WideStdioTest, ADeniedShareKeepsOtherOpenersOut) {
  test_support::TempDir dir;
  const std::u16string path = test_support::Wide(dir / "Error.log");
  Stream first(_wfsopen(path.c_str(), u"ab+", _SH_DENYRW));
  ASSERT_TRUE(first);
  // Cleared first so that a leftover value can't satisfy the check below.
  errno = 0;
  EXPECT_EQ(_wfsopen(path.c_str(), u"ab+", _SH_DENYRW), nullptr);
  EXPECT_EQ(errno, EWOULDBLOCK) << "a held file tells itself apart from other failures";
  first.reset();
  Stream again(_wfsopen(path.c_str(), u"ab+", _SH_DENYRW));
  EXPECT_TRUE(again);
}

TEST(WideStdioTest, FailsOnAFolderOrAMissingFolder) {
  test_support::TempDir dir;
  EXPECT_EQ(_wfsopen(test_support::Wide(dir.Path()).c_str(), u"ab+", _SH_DENYRW), nullptr);
  // Append mode creates a missing file, but not the folders above it.
  EXPECT_EQ(_wfsopen(test_support::Wide(dir / "no/such/Error.log").c_str(), u"ab+", _SH_DENYRW), nullptr);
}

TEST(WideStdioTest, TheLengthOfAnOpenFileCanBeReadAndCutBack) {
  test_support::TempDir dir;
  test_support::WriteFileText(dir / "Error.log", "0123456789");
  Stream stream(_wfsopen(test_support::Wide(dir / "Error.log").c_str(), u"ab+", _SH_DENYRW));
  ASSERT_TRUE(stream);
  const int fd = _fileno(stream.get());
  EXPECT_EQ(_filelengthi64(fd), 10);
  EXPECT_EQ(_chsize_s(fd, 4), 0);
  EXPECT_EQ(_filelengthi64(fd), 4);
  // The error comes back as the return value, not as -1.
  EXPECT_EQ(_chsize_s(fd, -1), EINVAL);
  EXPECT_EQ(_fileno(nullptr), -1);
  EXPECT_EQ(_filelengthi64(-1), -1);
}

}  // namespace
