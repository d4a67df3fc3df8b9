#include "gdiplus/codecs/common/XmpSizes.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Gdiplus::codecs::xmp {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a value of the property name found at at lies: name="digits"
// (or with single quotes, spaces around '=') or <name>digits</name>;
// nothing for text that is neither, or a value that is no whole decimal
// number.
std::optional<std::pair<std::size_t, std::size_t>> ValueAt(const std::string& text, std::size_t at,
                                                           std::string_view name) {
  // An element starts with '<', an attribute after white space; a
  // closing tag ("</") or a longer name is neither.
  if (at == 0 || (text[at - 1] != '<' && !IsSpace(text[at - 1]))) return std::nullopt;
  std::size_t pos = at + name.size();
  const auto digits = [&](std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return end;
  };
  if (text[at - 1] == '<') {
    if (pos >= text.size() || text[pos] != '>') return std::nullopt;
    const std::size_t end = digits(pos + 1);
    if (end == pos + 1 || text.compare(end, 2, "</") != 0) return std::nullopt;
    return std::pair{pos + 1, end};
  }
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  if (pos >= text.size() || text[pos] != '=') return std::nullopt;
  ++pos;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) return std::nullopt;
  const std::size_t end = digits(pos + 1);
  if (end == pos + 1 || end >= text.size() || text[end] != text[pos]) return std::nullopt;
  return std::pair{pos + 1, end};
}

// Sets every value of the property name to value, in one pass over the
// text.
void SetProperty(std::string& text, std::string_view name, const std::string& value) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + name.size())) {
    const auto found = ValueAt(text, at, name);
    if (!found) continue;
    out.append(text, copied, found->first - copied);
    out.append(value);
    copied = found->second;
  }
  if (copied == 0) return;
  out.append(text, copied, std::string::npos);
  text = std::move(out);
}

// Brings the packet back to length where its padding allows.
void KeepLength(std::string& text, std::size_t length) {
  const std::size_t trailer = text.rfind("<?xpacket end");
  if (trailer == std::string::npos) return;
  std::size_t padding = trailer;
  while (padding > 0 && IsSpace(text[padding - 1])) --padding;
  if (text.size() > length) {
    const std::size_t excess = text.size() - length;
    // One character of white space stays, so that the packet still reads.
    if (trailer - padding > excess) text.erase(padding, excess);
  } else if (text.size() < length) {
    text.insert(trailer, length - text.size(), ' ');
  }
}

}  // namespace

std::vector<BYTE> WithPictureSize(std::span<const BYTE> packet, std::uint32_t width, std::uint32_t height) {
  std::string text(packet.begin(), packet.end());
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  SetProperty(text, "tiff:ImageWidth", w);
  SetProperty(text, "tiff:ImageLength", h);
  SetProperty(text, "exif:PixelXDimension", w);
  SetProperty(text, "exif:PixelYDimension", h);
  KeepLength(text, packet.size());
  return std::vector<BYTE>(text.begin(), text.end());
}

}  // namespace Gdiplus::codecs::xmp
