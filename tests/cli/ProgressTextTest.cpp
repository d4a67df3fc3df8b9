/*
 * Checks the status text shown for one file of a batch: its wording, and how a long name is
 * shortened to fit the given width.
 */
#include "ProgressLine.h"

#include <gtest/gtest.h>

namespace vorlane_cli {
namespace {

TEST(ProgressTextTest, NamesTheFileAndItsPlaceInTheBatch) {
  EXPECT_EQ(ProgressText("Trimming", 3, 10, "photo.png", 80), "Trimming file 3 of 10: photo.png");
  EXPECT_EQ(ProgressText("Checking", 1, 2, "photo.png", 80), "Checking file 1 of 2: photo.png");
}

TEST(ProgressTextTest, CutsALongNameAtItsFrontToStayOnOneLine) {
  const std::string name = std::string(100, 'a') + "/end.jpg";
  const std::string text = ProgressText("Trimming", 1, 2, name, 40);
  // One less than the width: 22 characters of count, 3 dots and the last 14 of the name.
  EXPECT_EQ(text.size(), 39u);
  EXPECT_EQ(text, "Trimming file 1 of 2: ...aaaaaa/end.jpg");
}

TEST(ProgressTextTest, NeverSplitsAMultiByteCharacter) {
  // Each 图 is three bytes and one character.
  const std::string name = "图图图图图图图图图图图图图图图图图图图图.png";
  const std::string text = ProgressText("Trimming", 1, 1, name, 40);
  const std::string prefix = "Trimming file 1 of 1: ...";
  ASSERT_EQ(text.substr(0, prefix.size()), prefix);
  const std::string kept = text.substr(prefix.size());
  // The prefix takes 25 places, so 14 characters remain: ten 图 and ".png", although they fill 34
  // bytes.
  EXPECT_EQ(kept, "图图图图图图图图图图.png");
}

TEST(ProgressTextTest, ANarrowTerminalGetsTheCountAlone) {
  // The count stays whole even though it is wider than the terminal.
  EXPECT_EQ(ProgressText("Trimming", 2, 9, "photo.png", 10), "Trimming file 2 of 9: ");
}

}  // namespace
}  // namespace vorlane_cli
