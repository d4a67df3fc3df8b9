// Reading numbers from control texts.
#include "mfc/DialogInt.h"
#include "posix/PathText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One text and what reading it must give. A refused text has translated FALSE and value 0.
struct IntCase {
  std::u16string text;
  bool isSigned;
  BOOL translated;
  UINT value;
};

void PrintTo(const IntCase& value, std::ostream* out) {
  *out << '"' << posix::WideToPathBytes(value.text) << (value.isSigned ? "\" signed" : "\" unsigned");
}

class ReadDialogIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(ReadDialogIntTest, ReadsOrRefuses) {
  const IntCase& expected = GetParam();
  // 2 is neither TRUE nor FALSE, so a reader that leaves the flag untouched fails the comparison
  // below.
  BOOL translated = 2;
  EXPECT_EQ(mfc_port::ReadDialogInt(expected.text, expected.isSigned, &translated), expected.value);
  EXPECT_EQ(translated, expected.translated);
}

// The conversion wraps modulo 2 to the 32nd: -5 becomes 4294967291, the unsigned form in which a
// signed result is returned.
constexpr UINT Negative(int value) { return static_cast<UINT>(value); }

// Blanks may surround a number but not split it, a minus sign counts only in signed reading, and a
// plus sign is refused. Only ASCII digits count, in base ten, so "007" is 7. Each range is tried
// at its last value and one past it: overflow is refused, not clamped.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadDialogIntTest,
    testing::Values(IntCase{u"", true, FALSE, 0}, IntCase{u"   ", true, FALSE, 0}, IntCase{u"0", true, TRUE, 0},
                    IntCase{u"42", true, TRUE, 42}, IntCase{u"  17\t ", true, TRUE, 17}, IntCase{u"007", true, TRUE, 7},
                    IntCase{u"-5", true, TRUE, Negative(-5)}, IntCase{u" -5 ", true, TRUE, Negative(-5)},
                    IntCase{u"-", true, FALSE, 0}, IntCase{u"--5", true, FALSE, 0}, IntCase{u"- 5", true, FALSE, 0},
                    IntCase{u"+5", true, FALSE, 0}, IntCase{u"5-", true, FALSE, 0}, IntCase{u"1 2", true, FALSE, 0},
                    IntCase{u"12a", true, FALSE, 0}, IntCase{u"0x10", true, FALSE, 0},
                    IntCase{u"\u0663", true, FALSE, 0}, IntCase{u"\uFF15", true, FALSE, 0},
                    IntCase{u"2147483647", true, TRUE, 2147483647u}, IntCase{u"2147483648", true, FALSE, 0},
                    IntCase{u"-2147483648", true, TRUE, 0x80000000u}, IntCase{u"-2147483649", true, FALSE, 0},
                    IntCase{u"99999999999999999999", true, FALSE, 0}, IntCase{u"4294967295", false, TRUE, 4294967295u},
                    IntCase{u"4294967296", false, FALSE, 0}, IntCase{u"-1", false, FALSE, 0}));

// The flag is optional. Without it a refused text gives 0, just as the text "0" does.
TEST(ReadDialogInt, TakesNoTranslatedFlag) {
  EXPECT_EQ(mfc_port::ReadDialogInt(u"12", true, nullptr), 12u);
  EXPECT_EQ(mfc_port::ReadDialogInt(u"x", true, nullptr), 0u);
}

}  // namespace
