/*
 * Cuts the extension or file name off a path with one shared backward search, and matches the
 * extension against the format table. Only the path's text is examined; no file is opened.
 */
#include "app/trim/PathParts.h"

#include "gdiplus/ImageFormats.h"
#include "posix/AsciiCase.h"

#include <algorithm>
#include <string>

namespace {

// The text after the last of the given units, or the whole text.
Base_ns::String_cl TextAfterLast(const Base_ns::String_cl& path, std::u16string_view units, bool wholeWhenMissing) {
  const std::u16string_view text = path.View();
  const std::size_t found = text.find_last_of(units);
  if (found == std::u16string_view::npos) return wholeWhenMissing ? path : Base_ns::String_cl();
  // In "a.b.png" the last dot is at 3 of 7 units, so 7 - 3 - 1 = 3 remain: "png". A dot at the end
  // leaves 0.
  return path.Right(static_cast<int>(text.size() - found - 1));
}

}  // namespace

Base_ns::String_cl GetExtension(const Base_ns::String_cl& path) { return TextAfterLast(path, u".", false); }

Base_ns::String_cl GetFileName(const Base_ns::String_cl& path) { return TextAfterLast(path, u"\\/", true); }

bool HasExtension(const Base_ns::String_cl& path, const Base_ns::String_cl& extension) {
  const Base_ns::String_cl own = GetExtension(path);
  return posix::EqualIgnoringAsciiCase(own.View(), extension.View());
}

bool IsImagePath(const Base_ns::String_cl& path) {
  return std::ranges::any_of(image_formats::kImageFormats, [&](const image_formats::ImageFormat& format) {
    // ASCII characters keep their values in UTF-16, so copying them one by one widens the text.
    const std::string_view extension = image_formats::SelectedExtension(format);  // ASCII
    return HasExtension(path, Base_ns::String_cl(std::u16string(extension.begin(), extension.end())));
  });
}
