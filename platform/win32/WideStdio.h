// The runtime library's buffered file stream opened with a wide-character
// path and a sharing mode, as the error log uses it.
#pragma once

#include "win32/WinTypes.h"

#include <cstdio>

constexpr int _SH_DENYRW = 0x10;  // no other opener, for reading or writing
constexpr int _SH_DENYNO = 0x40;  // shared

// Opens path in mode ("ab", "ab+", "rb", "wb"). With _SH_DENYRW the stream
// holds an exclusive lock until it is closed, and the open fails with errno
// EWOULDBLOCK while another stream holds the file. Returns nullptr on
// failure, with errno telling why.
std::FILE* _wfsopen(LPCWSTR path, LPCWSTR mode, int shareFlag);

// The descriptor under a stream.
int _fileno(std::FILE* stream);
// The length of the open file in bytes, or -1.
long long _filelengthi64(int fd);
// Cuts or extends the open file to size bytes; 0 on success, else an errno value.
int _chsize_s(int fd, long long size);
