/*
 * Converts between file system paths and file: URIs in both directions, working on bytes
 * throughout. Reading goes line by line: trim, check scheme and host, decode, refuse NUL; a line
 * that fails a step is dropped and the rest still count. Until decoding, the steps pass views into
 * the caller's list, so that text must outlive the call. An absolute path without NUL bytes that
 * is written here reads back unchanged.
 */
#include "ui/qt/UriList.h"

#include "posix/AsciiCase.h"

#include <algorithm>
#include <optional>

namespace ui_qt {

namespace {

constexpr std::string_view kFileScheme = "file:";
constexpr std::string_view kAuthorityMark = "//";
constexpr std::string_view kLocalHost = "localhost";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int> HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = posix::AsciiLower(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return std::nullopt;
}

// Each "%XY" with two hex digits becomes the byte 0xXY; a '%' without them
// stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the '%': in "a%4" i is 1 and 3 < 3 fails, so the '%' is copied as
    // it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = HexValue(text[i + 1]);
      const auto low = HexValue(text[i + 2]);
      if (high && low) {
        bytes.push_back(static_cast<char>(*high * 16 + *low));
        // Together with the loop's ++i this passes the whole escape, so decoded bytes are not
        // decoded again: "%2541" gives "%41", not "A".
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

bool IsLocalHost(std::string_view host, std::string_view localHostName) {
  return host.empty() || posix::EqualIgnoringAsciiCase(host, kLocalHost) ||
         (!localHostName.empty() && posix::EqualIgnoringAsciiCase(host, localHostName));
}

// The still-encoded path of a file: URI on this machine, or nothing.
std::optional<std::string_view> LocalEncodedPath(std::string_view uri, std::string_view localHostName) {
  if (uri.size() < kFileScheme.size() ||
      !posix::EqualIgnoringAsciiCase(uri.substr(0, kFileScheme.size()), kFileScheme)) {
    return std::nullopt;
  }
  std::string_view rest = uri.substr(kFileScheme.size());
  if (rest.starts_with(kAuthorityMark)) {
    rest.remove_prefix(kAuthorityMark.size());
    const std::size_t pathStart = std::min(rest.find('/'), rest.size());
    if (!IsLocalHost(rest.substr(0, pathStart), localHostName)) return std::nullopt;
    rest.remove_prefix(pathStart);
  }
  // Also reached without an authority: "file:/a" passes, "file:a" does not.
  if (!rest.starts_with('/')) return std::nullopt;
  return rest;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::vector<std::string> LocalPathsFromUriList(std::string_view uriList, std::string_view localHostName) {
  std::vector<std::string> paths;
  while (!uriList.empty()) {
    const std::size_t lineEnd = std::min(uriList.find('\n'), uriList.size());
    const std::string_view line = Trimmed(uriList.substr(0, lineEnd));
    // The last line may lack its newline: for "abc" lineEnd is 3, and min keeps the removal at 3
    // instead of 4.
    uriList.remove_prefix(std::min(lineEnd + 1, uriList.size()));
    if (line.empty() || line.front() == '#') continue;
    const auto encodedPath = LocalEncodedPath(line, localHostName);
    if (!encodedPath) continue;
    std::string path = PercentDecoded(*encodedPath);
    // Tested after decoding because "%00" becomes a NUL only there; C file calls would end the
    // path at it.
    if (path.find('\0') != std::string::npos) continue;
    paths.push_back(std::move(path));
  }
  return paths;
}

std::string FileUriFromPath(std::string_view pathBytes) {
  std::string uri(kFileScheme);
  uri += kAuthorityMark;
  for (const char c : pathBytes) {
    // Unsigned before the shift, since a plain char may be negative and would index outside
    // kHexDigits. 0xC3 gives digits 12 and 3: "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte) || c == '/') {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHexDigits[byte >> 4]);
      uri.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  return uri;
}

}  // namespace ui_qt
