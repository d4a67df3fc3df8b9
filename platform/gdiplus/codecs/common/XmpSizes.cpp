#include "gdiplus/codecs/common/XmpSizes.h"

#include <string>
#include <string_view>

namespace Gdiplus::codecs::xmp {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Sets every value of the property name to value: name="digits" (or
// with single quotes, spaces around '=') and <name>digits</name>. Only
// values that are whole decimal numbers are touched.
void SetProperty(std::string& text, std::string_view name, const std::string& value) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    // An element starts with '<', an attribute after white space; a
    // closing tag ("</") or a longer name is neither.
    if (at == 0 || (text[at - 1] != '<' && !IsSpace(text[at - 1]))) continue;
    std::size_t pos = at + name.size();
    std::size_t start = 0;
    std::size_t end = 0;
    if (text[at - 1] == '<') {  // element form
      if (pos >= text.size() || text[pos] != '>') continue;
      start = pos + 1;
      end = start;
      while (end < text.size() && IsDigit(text[end])) ++end;
      if (end == start || text.compare(end, 2, "</") != 0) continue;
    } else {  // attribute form
      while (pos < text.size() && IsSpace(text[pos])) ++pos;
      if (pos >= text.size() || text[pos] != '=') continue;
      ++pos;
      while (pos < text.size() && IsSpace(text[pos])) ++pos;
      if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) continue;
      const char quote = text[pos];
      start = pos + 1;
      end = start;
      while (end < text.size() && IsDigit(text[end])) ++end;
      if (end == start || end >= text.size() || text[end] != quote) continue;
    }
    text.replace(start, end - start, value);
    at = start;
  }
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
