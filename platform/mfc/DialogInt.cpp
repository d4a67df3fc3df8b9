/*
 * Parses a whole control text as one 32-bit decimal number, rejecting anything left over.
 */
#include "mfc/DialogInt.h"

#include <cstdint>

namespace mfc_port {

namespace {

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }
bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

UINT Fail(BOOL* translated) {
  if (translated != nullptr) *translated = FALSE;
  return 0;
}

}  // namespace

UINT ReadDialogInt(std::u16string_view text, bool isSigned, BOOL* translated) {
  std::size_t position = 0;
  while (position < text.size() && IsBlank(text[position])) ++position;

  bool negative = false;
  if (isSigned && position < text.size() && text[position] == u'-') {
    negative = true;
    ++position;
  }

  // The largest magnitude the sign allows.
  const std::uint64_t limit = !isSigned ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
  std::uint64_t magnitude = 0;
  const std::size_t firstDigit = position;
  while (position < text.size() && IsDigit(text[position])) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[position] - u'0');
    // Checked at each digit, so magnitude is at most 4294967295 before the next multiplication and
    // cannot overflow 64 bits however long the text is.
    if (magnitude > limit) return Fail(translated);
    ++position;
  }
  // No digit was read: the text is empty, blank, or a lone minus sign.
  if (position == firstDigit) return Fail(translated);

  while (position < text.size() && IsBlank(text[position])) ++position;
  if (position != text.size()) return Fail(translated);

  if (translated != nullptr) *translated = TRUE;
  const auto value = static_cast<std::uint32_t>(magnitude);
  // Negating in unsigned arithmetic avoids signed overflow: 5 gives 0xFFFFFFFB, and 0x80000000
  // gives itself, the smallest signed value.
  return negative ? static_cast<UINT>(0u - value) : static_cast<UINT>(value);
}

}  // namespace mfc_port
