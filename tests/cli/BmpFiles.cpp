/*
 * Builds a whole BMP in memory, byte by byte, before writing it out, and reads back only the width
 * and height. Numbers pass through the two little-endian helpers, so neither the host's byte order
 * nor struct padding matters. The header fields must keep their order and widths, as the reader
 * finds the size at fixed offsets.
 */
#include "cli/BmpFiles.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <vector>

namespace cli_test {
namespace {

// Lowest byte first; count may be at most 4, as a shift by 32 bits would be undefined.
void PutLittleEndian(std::vector<unsigned char>& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The caller must make sure that four bytes exist from at onwards.
std::int32_t GetLittleEndian32(const std::vector<unsigned char>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return static_cast<std::int32_t>(value);
}

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

}  // namespace

void WriteBmp24(const std::filesystem::path& path, int width, int height) {
  // BMP rows fill up to a multiple of 4 bytes: width 33 needs 99, and (99 + 3) & ~3 gives 100, so
  // one pad byte.
  const std::uint32_t rowSize = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t pixelBytes = rowSize * static_cast<std::uint32_t>(height);
  std::vector<unsigned char> bytes;
  bytes.push_back('B');
  bytes.push_back('M');
  PutLittleEndian(bytes, kFileHeaderSize + kInfoHeaderSize + pixelBytes, 4);
  PutLittleEndian(bytes, 0, 4);
  PutLittleEndian(bytes, kFileHeaderSize + kInfoHeaderSize, 4);
  PutLittleEndian(bytes, kInfoHeaderSize, 4);
  PutLittleEndian(bytes, static_cast<std::uint32_t>(width), 4);
  PutLittleEndian(bytes, static_cast<std::uint32_t>(height), 4);
  PutLittleEndian(bytes, 1, 2);   // planes
  PutLittleEndian(bytes, 24, 2);  // bits per pixel
  PutLittleEndian(bytes, 0, 4);   // no compression
  PutLittleEndian(bytes, pixelBytes, 4);
  PutLittleEndian(bytes, 2835, 4);
  PutLittleEndian(bytes, 2835, 4);
  PutLittleEndian(bytes, 0, 4);
  PutLittleEndian(bytes, 0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bytes.push_back(static_cast<unsigned char>(x * 7));
      bytes.push_back(static_cast<unsigned char>(y * 5));
      bytes.push_back(static_cast<unsigned char>(x + y));
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < rowSize; ++pad) bytes.push_back(0);
  }
  test_support::WriteFileBytes(path, bytes);
}

std::optional<PixelSize> ReadBmpSize(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  // 14 + 12 = 26 bytes reach just past the height at offsets 22 to 25. The length is tested first,
  // so an empty file is never indexed.
  if (bytes.size() < kFileHeaderSize + 12 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  // Heights are negative in top-down files.
  return PixelSize{GetLittleEndian32(bytes, 18), std::abs(GetLittleEndian32(bytes, 22))};
}

}  // namespace cli_test
