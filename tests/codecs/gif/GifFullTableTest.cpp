// LZW data whose code table fills up without a clear code: an encoder may
// go on with the full table, adding no codes, and clear it later or never
// ("deferred clear"). Other readers take such files; the decoder must read
// them to the same pixels. The encoder here is a real LZW encoder with a
// dictionary, unlike the builder's literal-only one.
#include "GifBuilder.h"

#include "gdiplus/codecs/common/Codecs.h"

#include <gtest/gtest.h>

#include <unordered_map>

namespace {

using namespace Gdiplus;
using namespace gif_test;

constexpr unsigned kCodeLimit = 4096;

struct Encoded {
  Bytes subBlocks;
  std::size_t codesAfterFull = 0;  // codes written while the table was full
};

// Codes of growing width, a dictionary of (prefix code, index) pairs that
// stops growing at 4096 codes; a clear code once clearAfter codes went out
// with the full table (never when 0).
Encoded DeferredClearLzw(const Bytes& indices, unsigned codeSize, std::size_t clearAfter) {
  const unsigned clear = 1u << codeSize;
  std::unordered_map<unsigned, unsigned> table;
  unsigned next = clear + 2;
  unsigned width = codeSize + 1;
  std::vector<std::pair<unsigned, unsigned>> codes{{clear, width}};
  Encoded encoded;
  std::size_t sinceFull = 0;
  unsigned prefix = indices.front();
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const unsigned key = (prefix << 8) | indices[i];
    if (const auto found = table.find(key); found != table.end()) {
      prefix = found->second;
      continue;
    }
    codes.emplace_back(prefix, width);
    if (next < kCodeLimit) {
      table.emplace(key, next++);
      if (next > (1u << width) && width < 12) ++width;
    } else {
      ++encoded.codesAfterFull;
      if (clearAfter != 0 && ++sinceFull == clearAfter) {
        codes.emplace_back(clear, width);
        table.clear();
        next = clear + 2;
        width = codeSize + 1;
        sinceFull = 0;
      }
    }
    prefix = indices[i];
  }
  codes.emplace_back(prefix, width);
  codes.emplace_back(clear + 1, width);
  Bytes packed;
  std::uint32_t bits = 0;
  unsigned held = 0;
  for (const auto& [code, bitsOfCode] : codes) {
    bits |= code << held;
    held += bitsOfCode;
    while (held >= 8) {
      packed.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      held -= 8;
    }
  }
  if (held > 0) packed.push_back(static_cast<std::uint8_t>(bits));
  encoded.subBlocks = SubBlocks(packed);
  return encoded;
}

struct FullTableCase {
  const char* name;
  unsigned codeSize;
  bool solid;  // one colour throughout (the longest strings), else noise
  std::size_t clearAfter;
  bool interlaced;
};
void PrintTo(const FullTableCase& value, std::ostream* out) { *out << value.name; }

class GifFullTableTest : public testing::TestWithParam<FullTableCase> {};

TEST_P(GifFullTableTest, DecodesToThePixelsItWasMadeOf) {
  const FullTableCase& c = GetParam();
  const unsigned width = c.solid ? 4000 : 600;
  const unsigned height = c.solid ? 4000 : 200;
  Bytes indices(std::size_t{width} * height, 1);
  std::uint32_t state = 12345;
  if (!c.solid) {
    for (std::uint8_t& index : indices) {
      state = state * 1103515245u + 12345u;
      index = static_cast<std::uint8_t>((state >> 16) & ((1u << c.codeSize) - 1));
    }
  }
  // Rows as the file stores them: an interlaced frame in its four passes.
  Bytes stored;
  std::vector<unsigned> order;
  for (const auto& [start, step] : c.interlaced
                                       ? std::vector<std::pair<unsigned, unsigned>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                                       : std::vector<std::pair<unsigned, unsigned>>{{0, 1}}) {
    for (unsigned y = start; y < height; y += step) order.push_back(y);
  }
  for (const unsigned y : order) {
    stored.insert(stored.end(), indices.begin() + y * width, indices.begin() + (y + 1) * width);
  }
  const Encoded encoded = DeferredClearLzw(stored, c.codeSize, c.clearAfter);
  ASSERT_GT(encoded.codesAfterFull, 1000u) << "the table never filled up";

  std::vector<std::uint32_t> table(std::size_t{1} << c.codeSize);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint32_t>(i * 0x010101);
  Bytes frame{0x2C};
  PutWord(frame, 0);
  PutWord(frame, 0);
  PutWord(frame, width);
  PutWord(frame, height);
  frame.push_back(c.interlaced ? 0x40 : 0);
  frame.push_back(static_cast<std::uint8_t>(c.codeSize));
  const Bytes file = Screen(width, height, table) + frame + encoded.subBlocks + Trailer();

  codecs::DecodedFrames frames;
  ASSERT_EQ(codecs::DecodeGif(file, Gdiplus::EngineLimits{}, frames), codecs::Refusal::None);
  ASSERT_EQ(frames.size(), 1u);
  const GpBitmap& bitmap = *frames.front();
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* row = bitmap.Row(static_cast<INT>(y));
    ASSERT_TRUE(std::equal(row, row + width, indices.begin() + y * width)) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Lzw, GifFullTableTest,
                         testing::Values(FullTableCase{"FourColoursNeverCleared", 2, false, 0, false},
                                         FullTableCase{"TwoHundredFiftySixColoursNeverCleared", 8, false, 0, false},
                                         FullTableCase{"OneColourNeverCleared", 2, true, 0, false},
                                         FullTableCase{"ClearedLateAgainAndAgain", 3, false, 500, false},
                                         FullTableCase{"InterlacedNeverCleared", 4, false, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
