// The runtime library's buffered file stream opened with a wide-character
// path and a sharing mode, as the error log uses it.
#pragma once

#include "win32/WinTypes.h"

#include <cstdio>

constexpr int _SH_DENYRW = 0x10;  // no other opener, for reading or writing
constexpr int _SH_DENYNO = 0x40;  // shared

// Opens path in mode ("ab", "ab+", "rb", "wb"). With _SH_DENYRW the stream
// holds an exclusive lock until it is closed, and the open fails while
// another stream holds the file. Returns nullptr on failure.
std::FILE* _wfsopen(LPCWSTR path, LPCWSTR mode, int shareFlag);
