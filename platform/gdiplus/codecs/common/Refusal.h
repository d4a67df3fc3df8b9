// Why a decoder refuses a file. Every refusal of the four decoders and of
// the file read before them is one of these kinds, each with a short
// English text for messages; the flat API answers the status of its kind.
#pragma once

#include "gdiplus/EngineLimits.h"
#include "gdiplus/GdiplusTypes.h"

#include <cstdint>
#include <string_view>

namespace Gdiplus::codecs {

enum class Refusal : std::uint8_t {
  None,  // decoded
  UnknownFormat,
  FileTooLarge,
  UnreadableFile,
  NoPixels,
  SideTooLong,
  TooManyPixels,
  OutOfMemory,
  TruncatedData,
  CorruptData,
  CorruptHeader,
  BadColourMasks,
  WideColourChannels,
  UnsupportedDepth,
  UnsupportedCompression,
  Samples16Bit,
  Samples12Bit,
  UnsupportedJpegProcess,
  UnsupportedColourSpace,
  TooManyScans,
  NoColourTable,
  Animated,
  TooManyFrames,
  FramesTooLarge,
};

// The short text of a kind ("truncated image data"); empty for None.
std::string_view RefusalText(Refusal refusal);

// The status the flat API answers: Ok for None, OutOfMemory for the kinds
// that the engine's memory limits refuse, UnknownImageFormat for the rest.
Status StatusOf(Refusal refusal);

// Samples16Bit for premultiplied 16-bit samples (64-bit PARGB), which the
// engine holds but the tool does not take (it takes 48-bit RGB and 64-bit
// ARGB); None for every other format.
Refusal SampleRefusalOf(PixelFormat format);

// How a picture of this size and format fits the limits: NoPixels,
// SideTooLong, TooManyPixels or None, as CheckImageSize decides.
Refusal CheckDecodedSize(INT width, INT height, PixelFormat format, const EngineLimits& limits);

}  // namespace Gdiplus::codecs
