// The kernel32 calls that the system makes.
#pragma once

#include "win32/WinTypes.h"

#include <string>

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

void GetLocalTime(SYSTEMTIME* time);

// With no module handle: the running executable's path (UTF-16). Copies at
// most size units including the NUL; when the path is cut, returns size and
// sets ERROR_INSUFFICIENT_BUFFER. Otherwise returns the length without NUL.
// Returns 0 with ERROR_FILE_NOT_FOUND when the path cannot be read.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// Makes one folder, which only its owner may enter (as a user's profile
// folders are); the security attributes are not used. FALSE with
// ERROR_ALREADY_EXISTS when something is at the path, ERROR_PATH_NOT_FOUND
// when its parent is missing, ERROR_ACCESS_DENIED otherwise.
BOOL CreateDirectoryW(LPCWSTR path, void* securityAttributes);

// INVALID_FILE_ATTRIBUTES when the path names nothing; otherwise the
// directory, read-only or normal attribute.
DWORD GetFileAttributesW(LPCWSTR path);

DWORD GetLastError();
void SetLastError(DWORD error);

namespace win32_port {

// Test seams: a fixed clock and a stand-in for the executable's path.
using LocalTimeSource = SYSTEMTIME (*)();
void SetLocalTimeSource(LocalTimeSource source);             // nullptr: the real clock
void SetModuleFileNameOverride(const std::u16string& path);  // empty: the real path

}  // namespace win32_port
