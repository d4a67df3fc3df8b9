// Fixed-size integers in file bytes: little-endian (BMP, GIF), big-endian
// (PNG) or either (EXIF), read from a place the caller has checked, or
// appended.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <cstdint>
#include <vector>

namespace Gdiplus::codecs {

// Both bytes promote to int before the shift, so no bits are lost: bytes 34 12 (hex) give 0x1234.
inline std::uint16_t ReadU16LE(const BYTE* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

inline std::uint32_t ReadU32LE(const BYTE* at) {
  // Each byte is widened to unsigned 32 bits first; as an int, a top byte of 0x80 or more shifted
  // by 24 would run into the sign bit.
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

inline std::uint16_t ReadU16BE(const BYTE* at) { return static_cast<std::uint16_t>((at[0] << 8) | at[1]); }

inline std::uint32_t ReadU32BE(const BYTE* at) {
  return (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16) |
         (static_cast<std::uint32_t>(at[2]) << 8) | static_cast<std::uint32_t>(at[3]);
}

inline void AppendU16LE(std::vector<BYTE>& out, std::uint16_t value) {
  // The cast keeps only the low 8 bits, so 0x1234 appends 34, then 12.
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}

inline void AppendU32LE(std::vector<BYTE>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<BYTE>(value >> shift));
}

inline void AppendU32BE(std::vector<BYTE>& out, std::uint32_t value) {
  // The counter must be signed: it ends the loop by going from 0 to -8, where an unsigned one
  // would wrap round.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<BYTE>(value >> shift));
}

}  // namespace Gdiplus::codecs
