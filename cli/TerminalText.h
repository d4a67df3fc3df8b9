// Text from outside the program (file names, and messages that hold them)
// made safe to print on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace vorlane_cli {

// The bytes with every control character (C0, DEL and C1), every byte that
// is not part of valid UTF-8 and the backslash itself written as escapes:
// "\x1b", "\xff", "\xc2\x9b", "\\". Valid UTF-8 text is kept as it is.
std::string EscapedForTerminal(std::string_view bytes);

}  // namespace vorlane_cli
