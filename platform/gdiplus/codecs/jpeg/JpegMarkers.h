// The marker codes the JPEG codec reads and writes by hand (the byte after
// 0xFF), named once for the files that walk or build JPEG streams.
#pragma once

#include "gdiplus/GdiplusTypes.h"

namespace Gdiplus::codecs::jpeg_marker {

inline constexpr BYTE kMarker = 0xFF;   // starts every marker
inline constexpr BYTE kStuffed = 0x00;  // after 0xFF in coded data: a 0xFF data byte
inline constexpr BYTE kTemporary = 0x01;
inline constexpr BYTE kBaselineFrame = 0xC0;
inline constexpr BYTE kHuffmanTables = 0xC4;
inline constexpr BYTE kJpgExtension = 0xC8;
inline constexpr BYTE kArithmeticConditioning = 0xCC;
inline constexpr BYTE kFirstRestart = 0xD0;
inline constexpr BYTE kLastRestart = 0xD7;
inline constexpr BYTE kStartOfImage = 0xD8;
inline constexpr BYTE kEndOfImage = 0xD9;
inline constexpr BYTE kStartOfScan = 0xDA;
inline constexpr BYTE kRestartInterval = 0xDD;
inline constexpr BYTE kFirstApplication = 0xE0;
inline constexpr BYTE kAdobe = 0xEE;
inline constexpr BYTE kLastApplication = 0xEF;
inline constexpr BYTE kComment = 0xFE;

}  // namespace Gdiplus::codecs::jpeg_marker
