#include "app/trim/PathParts.h"

#include "gdiplus/ImageFormats.h"

#include <algorithm>

namespace {

char16_t AsciiLower(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// The text after the last of the given units, or the whole text.
Base_ns::String_cl TextAfterLast(const Base_ns::String_cl& path, std::u16string_view units, bool wholeWhenMissing) {
  const std::u16string_view text = path.View();
  const std::size_t found = text.find_last_of(units);
  if (found == std::u16string_view::npos) return wholeWhenMissing ? path : Base_ns::String_cl();
  return path.Right(static_cast<int>(text.size() - found - 1));
}

// The units equal, the ASCII letters compared without regard to case.
bool EqualIgnoringCase(std::u16string_view text, std::string_view ascii) {
  return std::ranges::equal(text, ascii, [](char16_t a, char b) {
    return AsciiLower(a) == AsciiLower(static_cast<char16_t>(static_cast<unsigned char>(b)));
  });
}

}  // namespace

Base_ns::String_cl GetExtension(const Base_ns::String_cl& path) { return TextAfterLast(path, u".", false); }

Base_ns::String_cl GetFileName(const Base_ns::String_cl& path) { return TextAfterLast(path, u"\\/", true); }

bool HasExtension(const Base_ns::String_cl& path, const Base_ns::String_cl& extension) {
  const Base_ns::String_cl own = GetExtension(path);
  return std::ranges::equal(own.View(), extension.View(),
                            [](char16_t a, char16_t b) { return AsciiLower(a) == AsciiLower(b); });
}

bool IsImagePath(const Base_ns::String_cl& path) {
  const Base_ns::String_cl extension = GetExtension(path);
  return std::ranges::any_of(image_formats::kImageFormats, [&](const image_formats::ImageFormat& format) {
    return EqualIgnoringCase(extension.View(), image_formats::SelectedExtension(format));
  });
}
