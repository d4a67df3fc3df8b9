// Builds GIF files block by block, with an LZW writer of its own that only
// emits literal codes (clearing the table before it would grow a code
// wider), so that each test states the exact structure it feeds the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gif_test {

using Bytes = std::vector<std::uint8_t>;

// Low byte first; bits above the sixteenth are dropped.
inline void PutWord(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Bytes is a standard vector, so argument lookup does not find these operators from another
// namespace; callers there need a using declaration.
inline Bytes& operator+=(Bytes& a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes operator+(Bytes a, const Bytes& b) { return a += b; }

// The size field of a colour table flag byte: 2^(field+1) entries hold count.
inline unsigned TableSizeField(std::size_t count) {
  // Five colours give field 2, a table of 8 entries; none, one or two give field 0, a table of 2.
  unsigned field = 0;
  while ((std::size_t{2} << field) < count) ++field;
  return field;
}

// Colours are 0xRRGGBB, and unused entries are filled with black. The table may hold at most 256
// colours, as the field has only three bits in the flag byte.
inline void PutTable(Bytes& out, const std::vector<std::uint32_t>& table) {
  const std::size_t entries = std::size_t{2} << TableSizeField(table.size());
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint32_t rgb = i < table.size() ? table[i] : 0;
    out.push_back(static_cast<std::uint8_t>(rgb >> 16));
    out.push_back(static_cast<std::uint8_t>(rgb >> 8));
    out.push_back(static_cast<std::uint8_t>(rgb));
  }
}

inline Bytes Screen(unsigned width, unsigned height, const std::vector<std::uint32_t>& globalTable,
                    unsigned background = 0, const std::string& version = "GIF89a") {
  Bytes out(version.begin(), version.end());
  PutWord(out, width);
  PutWord(out, height);
  // Bit 7 announces the global table and must agree with whether PutTable runs below.
  out.push_back(static_cast<std::uint8_t>(globalTable.empty() ? 0x70 : 0xF0 | TableSizeField(globalTable.size())));
  out.push_back(static_cast<std::uint8_t>(background));
  out.push_back(0);
  if (!globalTable.empty()) PutTable(out, globalTable);
  return out;
}

// Each piece of up to 255 bytes follows its length, and a zero ends the chain: 300 bytes become
// pieces of 255 and 45. Empty data gives the zero alone.
inline Bytes SubBlocks(const Bytes& data) {
  Bytes out;
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t size = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(size));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  out.push_back(0);
  return out;
}

// Gives the same bytes as Control(0, 0, index).
inline Bytes Transparency(unsigned index) {
  return Bytes{0x21, 0xF9, 4, 0x01, 0, 0, static_cast<std::uint8_t>(index), 0};
}

// A graphic control extension: disposal, delay in hundredths of a second
// and, unless -1, a transparent index.
inline Bytes Control(unsigned disposal, unsigned delay, int transparent = -1) {
  // Disposal starts at bit 2 and bit 0 says that the index counts: disposal 2 with a transparent
  // index gives 9.
  Bytes out{0x21, 0xF9, 4, static_cast<std::uint8_t>((disposal << 2) | (transparent >= 0 ? 1 : 0))};
  PutWord(out, delay);
  out.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0));
  out.push_back(0);
  return out;
}

// The looping extension browsers read.
inline Bytes Looping(unsigned count, const std::string& identifier = "NETSCAPE2.0") {
  // The 11 is the length of the identifier and is written as it stands, so another identifier must
  // have 11 characters too.
  Bytes out{0x21, 0xFF, 11};
  for (const char c : identifier) out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(3);
  out.push_back(1);
  PutWord(out, count);
  out.push_back(0);
  return out;
}

inline Bytes Comment(const std::string& text) { return Bytes{0x21, 0xFE} + SubBlocks(Bytes(text.begin(), text.end())); }

// Every index must be below 1 << codeSize; that value itself is the clear code and the next one
// the end code.
inline Bytes Lzw(const Bytes& indices, unsigned codeSize) {
  const unsigned clear = 1u << codeSize;
  const unsigned width = codeSize + 1;
  // A reader adds table entries as literals arrive and widens its codes when the table fills,
  // while this writer keeps one width. Clearing early prevents that: size 2 allows 8 - 4 - 3 = 1
  // literal between clears, size 8 allows 253.
  const unsigned literalsPerTable = (1u << width) - clear - 3;
  std::vector<unsigned> codes{clear};
  unsigned sinceClear = 0;
  for (const std::uint8_t index : indices) {
    codes.push_back(index);
    if (++sinceClear == literalsPerTable) {
      codes.push_back(clear);
      sinceClear = 0;
    }
  }
  codes.push_back(clear + 1);
  Bytes packed;
  std::uint32_t bits = 0;
  unsigned held = 0;
  for (const unsigned code : codes) {
    // Codes are packed from the lowest bit up. Index 1 at size 2 gives codes 4, 1, 4, 5 of three
    // bits each, which become the bytes 0x0C and 0x0B.
    bits |= code << held;
    held += width;
    while (held >= 8) {
      packed.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      held -= 8;
    }
  }
  if (held > 0) packed.push_back(static_cast<std::uint8_t>(bits));
  return SubBlocks(packed);
}

struct FrameFields {
  unsigned left = 0;
  unsigned top = 0;
  unsigned width = 1;
  unsigned height = 1;
  bool interlaced = false;
  std::vector<std::uint32_t> localTable;
  // Written without a check against width * height, so a frame can hold too few or too many.
  Bytes indices;      // in the order the file stores them
  int codeSize = -1;  // -1: the smallest that holds every index, at least 2
};

inline Bytes Frame(const FrameFields& frame) {
  Bytes out{0x2C};
  PutWord(out, frame.left);
  PutWord(out, frame.top);
  PutWord(out, frame.width);
  PutWord(out, frame.height);
  unsigned flags = frame.interlaced ? 0x40 : 0;
  if (!frame.localTable.empty()) flags |= 0x80 | TableSizeField(frame.localTable.size());
  out.push_back(static_cast<std::uint8_t>(flags));
  if (!frame.localTable.empty()) PutTable(out, frame.localTable);
  unsigned codeSize = static_cast<unsigned>(frame.codeSize);
  // Index 4 needs size 3, because size 2 ends at index 3. A size given by the caller is used
  // unchanged.
  if (frame.codeSize < 0) {
    codeSize = 2;
    for (const std::uint8_t index : frame.indices) {
      while ((1u << codeSize) <= index) ++codeSize;
    }
  }
  out.push_back(static_cast<std::uint8_t>(codeSize));
  return out + Lzw(frame.indices, codeSize);
}

// The last byte of a file, after the screen, the extensions and the frames.
inline Bytes Trailer() { return Bytes{0x3B}; }

}  // namespace gif_test
