/*
 * Rewrites bytes so that control characters and ill-formed UTF-8 show up as printable escapes.
 * EscapedForTerminal asks SequenceLength for the next piece: an ill-formed start costs one escaped
 * byte, while a whole sequence is copied, doubled if it is a backslash, or escaped byte by byte if
 * IsControl says so. Each turn of the loop removes at least one byte, so it ends for any input.
 */
#include "TerminalText.h"

namespace vorlane_cli {
namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0
// when it is not one: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t SequenceLength(std::string_view bytes) {
  const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Read at once, so bytes must not be empty.
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Some leads narrow the second byte: E0 80 80, an overlong form, fails because 80 is below A0,
  // and ED A0 80, a surrogate, because A0 is above 9F.
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || !InRange(at(1), secondLow, secondHigh)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!InRange(at(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

// U+0000 to U+001F, U+007F and U+0080 to U+009F (C2 80 to C2 9F).
bool IsControl(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
  return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

void AppendHexEscape(std::string& out, unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  out.append("\\x").push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0x0F]);
}

}  // namespace

std::string EscapedForTerminal(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = SequenceLength(bytes);
    if (length == 0) {
      AppendHexEscape(out, static_cast<unsigned char>(bytes[0]));
      // Only one byte goes, so a good character right after a bad byte is kept: FF 41 gives \xff
      // and then A.
      bytes.remove_prefix(1);
      continue;
    }
    const std::string_view sequence = bytes.substr(0, length);
    // Doubled so that a name holding the four characters \x1b prints as \\x1b and cannot be taken
    // for an escaped byte.
    if (sequence == "\\") {
      out.append("\\\\");
    } else if (IsControl(sequence)) {
      for (const char byte : sequence) AppendHexEscape(out, static_cast<unsigned char>(byte));
    } else {
      out.append(sequence);
    }
    bytes.remove_prefix(length);
  }
  return out;
}

}  // namespace vorlane_cli
