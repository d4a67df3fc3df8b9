/*
 * Checks how text such as file names is made fit to print on a terminal: printable, valid UTF-8
 * passes unchanged, while control characters and malformed bytes become visible \x escapes. One
 * parameterized test compares the result with each case in the table.
 */
#include "TerminalText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vorlane_cli {
namespace {

struct EscapeCase {
  const char* what;
  // A std::string rather than a C string, because one case holds a NUL byte and gives its length,
  // 6, explicitly.
  std::string bytes;
  std::string shown;
};

// Test output names the case by its description, so raw control bytes are not printed as the
// parameter.
void PrintTo(const EscapeCase& escape, std::ostream* out) { *out << escape.what; }

class EscapedForTerminalTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedForTerminalTest, ShowsOnlyPrintableValidText) {
  EXPECT_EQ(EscapedForTerminal(GetParam().bytes), GetParam().shown);
}

// Each rejected byte gets its own escape of two lowercase hex digits: the C1 character c2 9b
// becomes \xc2\x9b, whereas c2 a0, the next one after that range, stays. A sequence cut short by a
// letter loses only its own bytes, so the x after e5 9b is kept. The backslash is doubled, which
// tells a name that really contains the text \x1b from an escaped control byte.
INSTANTIATE_TEST_SUITE_P(Names, EscapedForTerminalTest,
                         testing::Values(EscapeCase{"plain", "photos/a b.png", "photos/a b.png"},
                                         EscapeCase{"valid UTF-8 of every length", "照片-é-😀.png", "照片-é-😀.png"},
                                         EscapeCase{"screen-clearing escape", "\x1b[2J.png", "\\x1b[2J.png"},
                                         EscapeCase{"line breaks, tab, NUL and DEL", std::string("a\r\n\t\0\x7f", 6),
                                                    "a\\x0d\\x0a\\x09\\x00\\x7f"},
                                         EscapeCase{"C1 control (CSI)",
                                                    "a\xc2\x9b"
                                                    "2J",
                                                    "a\\xc2\\x9b2J"},
                                         EscapeCase{"first character after C1", "\xc2\xa0", "\xc2\xa0"},
                                         EscapeCase{"bytes that are no UTF-8", "\xff\xfe.png", "\\xff\\xfe.png"},
                                         EscapeCase{"lone continuation byte", "a\x80z", "a\\x80z"},
                                         EscapeCase{"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
                                         EscapeCase{"overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
                                         EscapeCase{"UTF-16 surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                                         EscapeCase{"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                                         EscapeCase{"sequence cut at the end", "a\xe5\x9b", "a\\xe5\\x9b"},
                                         EscapeCase{"sequence cut by ASCII", "\xe5\x9bx", "\\xe5\\x9bx"},
                                         EscapeCase{"backslash, so that escapes stay unambiguous", "a\\x1b",
                                                    "a\\\\x1b"}));

}  // namespace
}  // namespace vorlane_cli
