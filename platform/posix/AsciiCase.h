// Case folding as the POSIX locale does it, whatever locale the process
// has set: the letters A to Z become a to z and nothing else changes. For
// text that is matched as ASCII (file extensions, URI schemes, hex digits),
// where a locale's own rules must not apply.
#pragma once

#include <algorithm>
#include <string_view>

namespace posix {

template <typename Unit>
constexpr Unit AsciiLower(Unit unit) {
  return unit >= Unit{'A'} && unit <= Unit{'Z'} ? static_cast<Unit>(unit - Unit{'A'} + Unit{'a'}) : unit;
}

// Equal but for the case of the letters A to Z.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

constexpr bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return std::ranges::equal(a, b, [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace posix
