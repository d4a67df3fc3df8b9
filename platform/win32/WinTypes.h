// The Win32 base types and constants that the system's code uses.
#pragma once

#include <cstdint>

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;

// BOOL is a plain int, so a result can be true without being equal to TRUE; test against FALSE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Handles are distinct opaque pointer types, as in Win32.
struct HWND__;
// Left incomplete, so a handle cannot be dereferenced by accident, and passing an HDC where an
// HICON is wanted does not compile.
struct HINSTANCE__;
struct HICON__;
struct HDC__;
struct HRGN__;
struct HDROP__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HICON = HICON__*;
using HDC = HDC__*;
using HRGN = HRGN__*;
using HDROP = HDROP__*;
using HANDLE = void*;

struct POINT {
  LONG x;
  LONG y;
};

// Right and bottom lie just outside the area: left 10 and right 30 make a width of 20.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// The weekday, counted from Sunday as 0, stands between month and day, so a positional initialiser
// for Wednesday 15 May 2024 starts {2024, 5, 3, 15}.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
