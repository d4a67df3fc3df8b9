// The picture's size as an XMP packet states it (tiff:ImageWidth,
// tiff:ImageLength, exif:PixelXDimension, exif:PixelYDimension, each as an
// attribute or as an element), set to a new size in place. The packet's
// padding (the white space before its closing processing instruction)
// takes up a change in the number of digits, so the packet keeps its
// length; without enough padding it grows or shrinks by that change and
// is otherwise the same, byte for byte.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Gdiplus::codecs::xmp {

std::vector<BYTE> WithPictureSize(std::span<const BYTE> packet, std::uint32_t width, std::uint32_t height);

}  // namespace Gdiplus::codecs::xmp
