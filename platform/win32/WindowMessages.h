// Window messages, notification codes and the small packing helpers that
// the dialog code and the window-system back ends exchange.
#pragma once

#include "win32/WinTypes.h"

constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_DROPFILES = 0x0233;

// Keyboard input.
constexpr UINT WM_KEYFIRST = 0x0100;
// Shares its value with WM_KEYFIRST, so a range test must include both ends, and one switch cannot
// have a case for each.
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_KEYLAST = 0x0109;

// Mouse input.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_XBUTTONDOWN = 0x020B;
constexpr UINT WM_XBUTTONUP = 0x020C;
constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
// Must stay equal to the highest mouse message, or a range test would miss WM_MOUSEHWHEEL.
constexpr UINT WM_MOUSELAST = 0x020E;

// WM_COMMAND notification from a button.
constexpr WORD BN_CLICKED = 0;
// WM_COMMAND notification from an edit field: its text has changed, by the
// user or by the program.
constexpr WORD EN_CHANGE = 0x0300;

// WM_SETICON's wParam.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// The framework's help command.
constexpr UINT ID_HELP = 0xE146;

constexpr WORD LOWORD(UINT_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
// Takes bits 16 to 31 and drops higher ones. The result is unsigned: 0xFF880000 gives 65416, which
// a caller must cast to a signed 16-bit type to get -120.
constexpr WORD HIWORD(UINT_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
// The inverse of LOWORD and HIWORD: low 0x0012 and high 0x0001 give 0x00010012. Widening to DWORD
// first keeps the shift unsigned; a WORD would be promoted to int.
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
  return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
