// The image formats that Vorlane reads and writes, as a table: the rows of
// gdiplus/ImageFormats.def, in the order in which the selection rule of a
// drop tests them. The engine binds each row to its codec (CodecTable), the
// selection rule keeps the files of the rows' first extensions, and the
// texts that name the formats are made from the rows.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace image_formats {

struct ImageFormat {
  std::string_view name;        // "JPEG"
  std::string_view extensions;  // "jpg jpeg jpe jfif": lower case, the selected one first
  std::string_view mimeType;    // "image/jpeg"
  std::string_view codec;       // "jpeg": its folder under platform/gdiplus/codecs/
};

inline constexpr ImageFormat kImageFormats[] = {
#define VORLANE_IMAGE_FORMAT(name, extensions, mimeType, codec) {name, extensions, mimeType, codec},
#include "gdiplus/ImageFormats.def"
#undef VORLANE_IMAGE_FORMAT
};

// The extension that a file name must end in for the selection rule to keep
// the file (in any letter case): the first of the row's.
constexpr std::string_view SelectedExtension(const ImageFormat& format) {
  return format.extensions.substr(0, format.extensions.find(' '));
}

// The row of a codec; a codec that no row names does not compile.
consteval const ImageFormat& FormatOfCodec(std::string_view codec) {
  for (const ImageFormat& format : kImageFormats) {
    if (format.codec == codec) return format;
  }
  throw "no image format has this codec";
}

// The items as a text names them: "BMP, GIF, PNG and JPEG" for the
// conjunction "and", the one item alone, nothing for none.
inline std::string ListText(std::span<const std::string_view> items, std::string_view conjunction) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      if (i + 1 < items.size()) {
        text += ", ";
      } else {
        text += ' ';
        text += conjunction;
        text += ' ';
      }
    }
    text += items[i];
  }
  return text;
}

}  // namespace image_formats
