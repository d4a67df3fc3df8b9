// Reading a number from a control's text, as GetDlgItemInt does.
#pragma once

#include "win32/WinTypes.h"

#include <string_view>

namespace mfc_port {

// Signed: optional blanks, an optional '-', at least one digit, optional
// blanks, nothing else, and a value within the 32-bit signed range.
// Unsigned: the same without the '-' and within the 32-bit unsigned range.
// On success *translated is TRUE and the value is returned (a negative
// value as its two's complement); on failure both are 0/FALSE.
UINT ReadDialogInt(std::u16string_view text, bool isSigned, BOOL* translated);

}  // namespace mfc_port
