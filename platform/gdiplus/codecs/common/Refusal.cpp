/*
 * Turns the reason a decode was refused into a message and a status, and derives such reasons from
 * a pixel format or a picture's size. The two checks yield a Refusal, which RefusalText and
 * StatusOf then each map on their own, so a new kind has to be considered in both switches. The
 * only state kept is one lazily built string.
 */
#include "gdiplus/codecs/common/Refusal.h"

#include "gdiplus/GpBitmap.h"
#include "gdiplus/ImageFormats.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

namespace Gdiplus::codecs {
namespace {

// "not a BMP, GIF, JPEG or PNG file": the names of the format table, in
// alphabetical order. Made once, on first use, and never changed.
const std::string& UnknownFormatText() {
  // Being static, the string outlives every call, so the view RefusalText returns of it does not
  // dangle.
  static const std::string text = [] {
    // Sized from the table, so a format added there appears in the text without a change here.
    std::array<std::string_view, std::size(image_formats::kImageFormats)> names{};
    std::ranges::transform(image_formats::kImageFormats, names.begin(), &image_formats::ImageFormat::name);
    std::ranges::sort(names);
    return "not a " + image_formats::ListText(names, "or") + " file";
  }();
  return text;
}

}  // namespace

std::string_view RefusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return {};
    case Refusal::UnknownFormat:
      return UnknownFormatText();
    case Refusal::FileTooLarge:
      // The figures in these texts are literals; they do not follow the EngineLimits given to
      // CheckDecodedSize.
      return "file over 1 GiB";
    case Refusal::UnreadableFile:
      return "file cannot be read";
    case Refusal::NoPixels:
      return "image of no pixels";
    case Refusal::SideTooLong:
      return "more than 65535 pixels a side";
    case Refusal::TooManyPixels:
      return "more than 2^28 pixels";
    case Refusal::OutOfMemory:
      return "not enough memory";
    case Refusal::TruncatedData:
      return "truncated image data";
    case Refusal::CorruptData:
      return "corrupt image data";
    case Refusal::CorruptHeader:
      return "corrupt image header";
    case Refusal::BadColourMasks:
      return "invalid colour masks";
    case Refusal::WideColourChannels:
      return "colour channels of more than 8 bits are not supported";
    case Refusal::UnsupportedDepth:
      return "unsupported bit depth";
    case Refusal::UnsupportedCompression:
      return "unsupported compression";
    case Refusal::Samples16Bit:
      return "16-bit samples are not supported";
    case Refusal::Samples12Bit:
      return "12-bit samples are not supported";
    case Refusal::UnsupportedJpegProcess:
      return "lossless and hierarchical JPEG are not supported";
    case Refusal::UnsupportedColourSpace:
      return "unsupported colour space";
    case Refusal::TooManyScans:
      return "more than 100 progressive scans";
    case Refusal::NoColourTable:
      return "no colour table";
    case Refusal::Animated:
      return "animated image";
    case Refusal::TooManyFrames:
      return "more than 65535 frames";
    case Refusal::FramesTooLarge:
      return "frames over 1 GiB in all";
  }
  // Reached only by a value that is no enumerator, as the switch has no default.
  return "unknown refusal";
}

Status StatusOf(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return Ok;
    case Refusal::FileTooLarge:
    case Refusal::SideTooLong:
    case Refusal::TooManyPixels:
    case Refusal::OutOfMemory:
    case Refusal::TooManyFrames:
    case Refusal::FramesTooLarge:
      return OutOfMemory;
    // A kind not listed above lands here, so a new memory or size limit needs its own case.
    default:
      return UnknownImageFormat;
  }
}

Refusal SampleRefusalOf(PixelFormat format) {
  switch (format) {
    case PixelFormat64bppPARGB:
      return Refusal::Samples16Bit;
    default:
      return Refusal::None;
  }
}

Refusal CheckDecodedSize(INT width, INT height, PixelFormat format, const EngineLimits& limits) {
  switch (CheckImageSize(width, height, format, limits)) {
    case Ok:
      return Refusal::None;
    case OutOfMemory:
      // One status covers both limits, so the sides are compared again, and a long side wins. With
      // maxSide 65535, a refused 70000 x 10 gives SideTooLong, a refused 60000 x 60000
      // TooManyPixels.
      return width > limits.maxSide || height > limits.maxSide ? Refusal::SideTooLong : Refusal::TooManyPixels;
    default:
      return Refusal::NoPixels;
  }
}

}  // namespace Gdiplus::codecs
