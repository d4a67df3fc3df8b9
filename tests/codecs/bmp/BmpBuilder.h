// Builds BMP files field by field, so that each test states the exact bytes
// it feeds the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace bmp_test {

using Bytes = std::vector<std::uint8_t>;

struct BmpFields {
  std::uint32_t headerSize = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  // 0xRRGGBB entries, written as 3 bytes for a 12-byte header, else 4.
  std::vector<std::uint32_t> palette;
  // Red, green, blue (and alpha) masks: after a 40-byte header, or in the header from 52 bytes on.
  std::vector<std::uint32_t> masks;
  // The stored pixel bytes, rows as the file holds them.
  Bytes pixels;
  std::optional<std::uint32_t> pixelOffset;  // default: right after the palette
};

inline void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

inline Bytes BuildBmp(const BmpFields& fields) {
  Bytes header;
  Put32(header, fields.headerSize);
  if (fields.headerSize == 12) {
    Put16(header, static_cast<std::uint32_t>(fields.width));
    Put16(header, static_cast<std::uint32_t>(fields.height));
    Put16(header, 1);
    Put16(header, fields.bitCount);
  } else {
    Put32(header, static_cast<std::uint32_t>(fields.width));
    Put32(header, static_cast<std::uint32_t>(fields.height));
    Put16(header, 1);
    Put16(header, fields.bitCount);
    Put32(header, fields.compression);
    Put32(header, static_cast<std::uint32_t>(fields.pixels.size()));
    Put32(header, 2835);
    Put32(header, 2835);
    Put32(header, fields.coloursUsed);
    Put32(header, 0);
    if (fields.headerSize > 40) {
      for (const std::uint32_t mask : fields.masks) Put32(header, mask);
    }
    header.resize(fields.headerSize, 0);
    if (fields.headerSize == 40) {
      for (const std::uint32_t mask : fields.masks) Put32(header, mask);
    }
  }
  for (const std::uint32_t colour : fields.palette) {
    header.push_back(static_cast<std::uint8_t>(colour));
    header.push_back(static_cast<std::uint8_t>(colour >> 8));
    header.push_back(static_cast<std::uint8_t>(colour >> 16));
    if (fields.headerSize != 12) header.push_back(0);
  }

  const std::uint32_t offset = fields.pixelOffset.value_or(static_cast<std::uint32_t>(14 + header.size()));
  Bytes file{'B', 'M'};
  Put32(file, static_cast<std::uint32_t>(14 + header.size() + fields.pixels.size()));
  Put32(file, 0);
  Put32(file, offset);
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), fields.pixels.begin(), fields.pixels.end());
  return file;
}

}  // namespace bmp_test
