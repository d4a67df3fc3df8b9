// The layouts of the engine's own items: each record comes back from the
// bytes its encoder gives, and a value of another type, too short or of
// the wrong size is refused, while list values keep what is whole.
#include "gdiplus/PropertyRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Gdiplus;
using Bytes = std::vector<BYTE>;

// The bytes of numbers in the machine's byte order, as the items hold them.
template <typename Number>
Bytes NumberBytes(std::initializer_list<Number> numbers) {
  // Copies the numbers as they lie in memory, so three 32-bit numbers give 12 bytes in the order
  // the machine stores them.
  Bytes bytes(numbers.size() * sizeof(Number));
  std::memcpy(bytes.data(), std::data(numbers), bytes.size());
  return bytes;
}

// A list entry of fewer than 256 bytes: its length, then its bytes.
Bytes Entry(const Bytes& data) {
  // The vector starts zeroed, so setting the first byte completes a four-byte length with its
  // lowest byte first: {'a', 'b'} becomes 2, 0, 0, 0, 'a', 'b'. At 256 bytes that one byte would
  // wrap to 0.
  Bytes entry(4 + data.size());
  entry[0] = static_cast<BYTE>(data.size());
  std::copy(data.begin(), data.end(), entry.begin() + 4);
  return entry;
}

// The left operand is taken by value and grown, so Bytes{1} + chain leaves chain as it was and
// sums can be strung together.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A span has no equality operator, so its bytes are copied into a vector that EXPECT_EQ can
// compare and print.
Bytes Copy(std::span<const BYTE> bytes) { return Bytes(bytes.begin(), bytes.end()); }

// Each record is checked in three steps: the type, the exact bytes, then the decoded value. The
// bytes need their own check because an encoder and a decoder that shared one mistake would still
// agree with each other.
TEST(PropertyRecordsTest, EachRecordComesBackFromTheBytesOfItsLayout) {
  // The width of 70000 does not fit in 16 bits; a layout that narrowed it to a short would give
  // back 4464.
  const FramePlacement placement{3, 1, 70000, 4};
  const RecordValue placementValue = EncodeFramePlacement(placement);
  EXPECT_EQ(placementValue.type, PropertyTagTypeLong);
  EXPECT_EQ(placementValue.bytes, NumberBytes<std::uint32_t>({3, 1, 70000, 4}));
  EXPECT_EQ(DecodeFramePlacement(placementValue.type, placementValue.bytes), placement);

  const RecordValue delay = EncodeFrameDelay(150);
  EXPECT_EQ(delay.type, PropertyTagTypeLong);
  EXPECT_EQ(delay.bytes, NumberBytes<std::uint32_t>({150}));
  EXPECT_EQ(DecodeFrameDelay(delay.type, delay.bytes), 150u);

  const RecordValue disposal = EncodeFrameDisposal(kDisposalLeaveInPlace);
  EXPECT_EQ(disposal.type, PropertyTagTypeByte);
  EXPECT_EQ(disposal.bytes, Bytes{1});
  EXPECT_EQ(DecodeFrameDisposal(disposal.type, disposal.bytes), kDisposalLeaveInPlace);

  // The encoder must write exactly 0 or 1, although the decoder also takes other non-zero bytes as
  // true.
  for (const bool local : {false, true}) {
    const RecordValue value = EncodeFrameLocalPalette(local);
    EXPECT_EQ(value.type, PropertyTagTypeByte);
    EXPECT_EQ(value.bytes, Bytes{static_cast<BYTE>(local)});
    EXPECT_EQ(DecodeFrameLocalPalette(value.type, value.bytes), local);
  }

  const RecordValue loops = EncodeLoopCount(3);
  EXPECT_EQ(loops.type, PropertyTagTypeShort);
  EXPECT_EQ(loops.bytes, NumberBytes<std::uint16_t>({3}));
  EXPECT_EQ(DecodeLoopCount(loops.type, loops.bytes), 3);

  // Opaque colours as RGB triples; alpha is not part of the layout.
  const std::vector<ARGB> colours{0xFF102030, 0x00405060};
  // The second colour goes in with alpha 00 and comes back as 0xFF405060: three bytes are stored
  // per colour and the decoder makes each one opaque, so only opaque colours survive the round
  // trip unchanged.
  const RecordValue palette = EncodeGlobalPalette(colours);
  EXPECT_EQ(palette.type, PropertyTagTypeByte);
  EXPECT_EQ(palette.bytes, (Bytes{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
  EXPECT_EQ(DecodeGlobalPalette(palette.type, palette.bytes), (std::vector<ARGB>{0xFF102030, 0xFF405060}));

  const RecordValue background = EncodeBackgroundIndex(2);
  EXPECT_EQ(background.type, PropertyTagTypeByte);
  EXPECT_EQ(background.bytes, Bytes{2});
  EXPECT_EQ(DecodeBackgroundIndex(background.type, background.bytes), 2);
}

TEST(PropertyRecordsTest, ListsComeBackEntryForEntry) {
  const Bytes first{'a', 'b'};
  // The empty entry comes last on purpose: it adds nothing but its four-byte zero length, which
  // must still be counted as an entry. The whole value is 6 + 4 = 10 bytes.
  const std::vector<std::span<const BYTE>> entries{first, {}};
  const RecordValue list = EncodeList(entries);
  EXPECT_EQ(list.type, PropertyTagTypeUndefined);
  EXPECT_EQ(list.bytes, Entry(first) + Entry({}));
  const auto back = DecodeList(list.type, list.bytes);
  // The ASSERT forms end the test here, since the lines below dereference the result and index
  // into it.
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ(Copy((*back)[0]), first);
  EXPECT_TRUE((*back)[1].empty());

  // A chain in GIF's own form: a length of 3, three data bytes, and the zero that ends the chain.
  // It is kept whole, with its lengths and terminator.
  const Bytes chain{3, 'a', 'b', 'c', 0};
  const std::vector<GifApplicationExtension> extensions{{false, chain}, {true, chain}};
  const RecordValue gif = EncodeGifApplicationExtensions(extensions);
  // One byte in front of the chain holds afterImage, so each entry has 1 + 5 = 6 bytes and the
  // second is 6, 0, 0, 0, 1, followed by the chain.
  EXPECT_EQ(gif.bytes, Entry(Bytes{0} + chain) + Entry(Bytes{1} + chain));
  const auto gifBack = DecodeGifApplicationExtensions(gif.type, gif.bytes);
  ASSERT_TRUE(gifBack);
  ASSERT_EQ(gifBack->size(), 2u);
  EXPECT_FALSE((*gifBack)[0].afterImage);
  EXPECT_TRUE((*gifBack)[1].afterImage);
  EXPECT_EQ(Copy((*gifBack)[1].subBlocks), chain);

  const Bytes data{9, 8};
  const std::vector<KeptPngChunk> chunks{{2, {'t', 'E', 'X', 't'}, data}};
  const RecordValue png = EncodePngChunks(chunks);
  // An entry is the place in one byte, the four letters of the type, then the data: 1 + 4 + 2 = 7
  // bytes after the length.
  EXPECT_EQ(png.bytes, Entry(Bytes{2, 't', 'E', 'X', 't'} + data));
  const auto pngBack = DecodePngChunks(png.type, png.bytes);
  ASSERT_TRUE(pngBack);
  ASSERT_EQ(pngBack->size(), 1u);
  EXPECT_EQ((*pngBack)[0].place, 2);
  EXPECT_EQ((*pngBack)[0].letters, (std::array<BYTE, 4>{'t', 'E', 'X', 't'}));
  EXPECT_EQ(Copy((*pngBack)[0].data), data);
}

// Whether the decoder reads a record from the value, and what: a text
// that names the record, compared whole.
struct DecodeCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters that GoogleTest accepts there.
  const char* name;
  std::function<std::string(WORD, std::span<const BYTE>)> decode;
  WORD type;
  Bytes value;
  std::string expected;  // "refused" when the decoder refuses the value
};

// Hides each decoder's own result type behind one signature, so a single table can hold cases for
// all of them. The show function runs only when the decoder gave a value, so it may use that value
// without checking.
template <typename Decoded, typename Show>
std::function<std::string(WORD, std::span<const BYTE>)> Shown(Decoded (*decode)(WORD, std::span<const BYTE>),
                                                              Show show) {
  return [decode, show](WORD type, std::span<const BYTE> value) {
    const Decoded decoded = decode(type, value);
    return decoded ? show(*decoded) : std::string("refused");
  };
}

// The wide parameter lets one function show flags, bytes, shorts and longs, as each converts to
// it; a true flag shows as "1".
std::string Number(std::uint64_t value) { return std::to_string(value); }

// Every size is followed by a semicolon, so a list without entries shows as "" while a list of one
// empty entry would show as "0;".
std::string Sizes(const ListEntries& entries) {
  std::string sizes;
  for (const auto& entry : entries) sizes += Number(entry.size()) + ";";
  return sizes;
}

const auto kPlacement = Shown(DecodeFramePlacement, [](const FramePlacement& placement) {
  return Number(placement.left) + "," + Number(placement.top) + "," + Number(placement.screenWidth) + "," +
         Number(placement.screenHeight);
});
const auto kDelay = Shown(DecodeFrameDelay, Number);
const auto kDisposal = Shown(DecodeFrameDisposal, Number);
const auto kLocal = Shown(DecodeFrameLocalPalette, Number);
const auto kLoops = Shown(DecodeLoopCount, Number);
// The last colour tells where reading stopped: from the bytes 1, 2, 3, 4, 5 it is FF010203, with 4
// and 5 left out. Calling back() needs at least one colour, which holds because a value shorter
// than one triple is refused.
const auto kPalette = Shown(DecodeGlobalPalette, [](const std::vector<ARGB>& colours) {
  char last[16];
  std::snprintf(last, sizeof last, "%08X", colours.back());
  return Number(colours.size()) + " colours, the last " + last;
});
const auto kBackground = Shown(DecodeBackgroundIndex, Number);
const auto kList = Shown(DecodeList, Sizes);
const auto kGif = Shown(DecodeGifApplicationExtensions, [](const std::vector<GifApplicationExtension>& extensions) {
  return Number(extensions.size()) + " extensions";
});
const auto kPng =
    Shown(DecodePngChunks, [](const std::vector<KeptPngChunk>& chunks) { return Number(chunks.size()) + " chunks"; });

class PropertyRecordsDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PropertyRecordsDecode, ReadsOrRefusesTheValue) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(c.decode(c.type, c.value), c.expected);
}

// The table copies the decoders above, so they must stay defined before it: objects at this level
// are initialised in order of definition. Wrong-type cases carry enough bytes for the record, as
// with eight shorts, which fill the 16 bytes of a placement, so that only the type can cause the
// refusal. In the cut list, the second entry claims 5 bytes and has 1, so only the first, of size
// 2, is kept. For a length of 0xFFFFFFFF, a 32-bit sum with the 4 length bytes would wrap to 3 and
// seem to fit.
const std::vector<DecodeCase> kDecodeCases = {
    {"PlacementOfFiveLongsReadsFour", kPlacement, PropertyTagTypeLong, NumberBytes<std::uint32_t>({1, 2, 3, 4, 5}),
     "1,2,3,4"},
    {"PlacementOfThreeLongs", kPlacement, PropertyTagTypeLong, NumberBytes<std::uint32_t>({1, 2, 3}), "refused"},
    {"PlacementCutInsideTheLastLong", kPlacement, PropertyTagTypeLong, Bytes(15, 1), "refused"},
    {"PlacementOfShorts", kPlacement, PropertyTagTypeShort, NumberBytes<std::uint16_t>({1, 2, 3, 4, 5, 6, 7, 8}),
     "refused"},
    {"DelayOfTwoBytes", kDelay, PropertyTagTypeLong, Bytes{1, 0}, "refused"},
    {"DelayOfAShort", kDelay, PropertyTagTypeShort, Bytes{1, 0, 0, 0}, "refused"},
    {"DisposalOfNoByte", kDisposal, PropertyTagTypeByte, Bytes{}, "refused"},
    {"DisposalOfTwoBytes", kDisposal, PropertyTagTypeByte, Bytes{2, 0}, "refused"},
    {"DisposalOfUndefinedType", kDisposal, PropertyTagTypeUndefined, Bytes{2}, "refused"},
    {"LocalPaletteOfAnyNonZeroByte", kLocal, PropertyTagTypeByte, Bytes{7}, "1"},
    {"LocalPaletteOfALong", kLocal, PropertyTagTypeLong, Bytes{1, 0, 0, 0}, "refused"},
    {"LoopCountOfOneByte", kLoops, PropertyTagTypeShort, Bytes{3}, "refused"},
    {"LoopCountOfALong", kLoops, PropertyTagTypeLong, Bytes{3, 0, 0, 0}, "refused"},
    {"PaletteWithAPartialTriple", kPalette, PropertyTagTypeByte, Bytes{1, 2, 3, 4, 5}, "1 colours, the last FF010203"},
    {"PaletteOf257TriplesReads256", kPalette, PropertyTagTypeByte, Bytes(257 * 3, 0), "256 colours, the last FF000000"},
    {"PaletteShorterThanATriple", kPalette, PropertyTagTypeByte, Bytes{1, 2}, "refused"},
    {"PaletteOfUndefinedType", kPalette, PropertyTagTypeUndefined, Bytes{1, 2, 3}, "refused"},
    {"BackgroundOfNoByte", kBackground, PropertyTagTypeByte, Bytes{}, "refused"},
    {"BackgroundOfTwoBytes", kBackground, PropertyTagTypeByte, Bytes{1, 1}, "refused"},
    {"EmptyList", kList, PropertyTagTypeUndefined, Bytes{}, ""},
    {"ListCutInsideAnEntryKeepsTheOnesBefore", kList, PropertyTagTypeUndefined, Entry({1, 2}) + Bytes{5, 0, 0, 0, 1},
     "2;"},
    {"ListCutInsideALength", kList, PropertyTagTypeUndefined, Entry({1}) + Bytes{1, 0}, "1;"},
    {"ListOfAnEntryLongerThanTheValue", kList, PropertyTagTypeUndefined, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1}, ""},
    {"ListOfBytes", kList, PropertyTagTypeByte, Entry({1}), "refused"},
    {"GifExtensionsSkipAnEmptyEntry", kGif, PropertyTagTypeUndefined, Entry({}) + Entry({1, 0}), "1 extensions"},
    {"PngChunksSkipAnEntryWithoutItsType", kPng, PropertyTagTypeUndefined,
     Entry({0, 't', 'E', 'X'}) + Entry({0, 't', 'E', 'X', 't'}), "1 chunks"},
};

// Names each test after its case instead of its index, so a failure reads
// Layouts/PropertyRecordsDecode.ReadsOrRefusesTheValue/EmptyList.
INSTANTIATE_TEST_SUITE_P(Layouts, PropertyRecordsDecode, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

}  // namespace
