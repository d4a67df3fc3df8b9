// Ancillary chunks that break the PNG rules: text keywords that are too
// long, empty or hold a control character or stray spaces, compressed text
// that does not inflate, text that is not UTF-8 where it must be, colour
// values out of range, a profile beside sRGB, and a type whose reserved bit
// is set. The reader and the writer drop each of them, keep the valid
// neighbours, and every file written passes pngcheck and Pillow with every
// warning an error.
#include "codecs/png/PngTestSupport.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "gdiplus/codecs/png/PngChunks.h"
#include "support/Pillow.h"
#include "support/SavableBitmap.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace Gdiplus;
using namespace png_test;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

Bytes Zlib(const std::string& text) {
  const std::vector<BYTE> stream = codecs::ZlibCompress(Text(text));
  return Bytes(stream.begin(), stream.end());
}

Bytes Big32(std::initializer_list<std::uint32_t> values) {
  Bytes bytes;
  for (const std::uint32_t value : values) {
    for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<BYTE>(value >> shift));
  }
  return bytes;
}

// A tEXt, zTXt or iTXt body: keyword, NUL and the rest.
Bytes Keyed(const std::string& keyword, const Bytes& rest) { return Joined({Text(keyword), {0}, rest}); }

// An iTXt body: keyword, compression flag and method, language, translated
// keyword, text (deflated when compressed).
Bytes International(const std::string& keyword, bool compressed, const Bytes& text) {
  return Keyed(keyword, Joined({{static_cast<BYTE>(compressed ? 1 : 0), 0}, Text("en"), {0}, {0}, text}));
}

// The smallest RGB display profile readers take: a header and an empty tag table.
Bytes RgbProfile() {
  Bytes profile(132, 0);
  const Bytes size = Big32({132});
  std::copy(size.begin(), size.end(), profile.begin());
  const Bytes version = Big32({0x02100000});
  std::copy(version.begin(), version.end(), profile.begin() + 8);
  for (const auto& [at, text] : {std::pair{12, "mntr"}, {16, "RGB "}, {20, "XYZ "}, {36, "acsp"}}) {
    std::copy(text, text + 4, profile.begin() + at);
  }
  return profile;
}

Bytes ProfileChunk() {
  const std::vector<BYTE> stream = codecs::ZlibCompress(RgbProfile());
  return Keyed("Display", Joined({{0}, Bytes(stream.begin(), stream.end())}));
}

// sRGB's white point and primaries, in units of 1/100000.
const Bytes kSrgbChromaticities = Big32({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000});

// A 4 x 2 opaque RGB file with the ancillary chunks before its image data.
Bytes PictureWith(const std::vector<Chunk>& ancillary) {
  std::unique_ptr<GpBitmap> bitmap;
  EXPECT_EQ(GpBitmap::Create(Gdiplus::EngineLimits{}, 4, 2, PixelFormat32bppARGB, bitmap), Ok);
  for (INT y = 0; y < 2; ++y) std::fill(bitmap->Row(y), bitmap->Row(y) + 16, BYTE{255});
  std::vector<BYTE> file;
  EXPECT_EQ(codecs::EncodePng(*bitmap, file), Ok);
  std::vector<Chunk> chunks = ParseChunks(file);
  const auto data = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.type == "IDAT"; });
  chunks.insert(data, ancillary.begin(), ancillary.end());
  return BuildPng(chunks);
}

struct ValidityCase {
  const char* name;
  std::vector<Chunk> ancillary;
  // The chunks written, in order, of the types this case looks at.
  std::vector<Chunk> written;
};
void PrintTo(const ValidityCase& value, std::ostream* out) { *out << value.name; }

// The chunks of the file of these types, in order.
std::vector<Chunk> ChunksOf(const Bytes& file, const std::vector<std::string>& types) {
  std::vector<Chunk> found;
  for (Chunk& chunk : ParseChunks(file)) {
    if (std::find(types.begin(), types.end(), chunk.type) != types.end()) found.push_back(std::move(chunk));
  }
  return found;
}

const std::vector<std::string> kLookedAt{"tEXt", "zTXt", "iTXt", "cHRM", "gAMA", "sRGB", "iCCP", "prVt", "prvt"};

class PngChunkValidityTest : public testing::TestWithParam<ValidityCase> {};

TEST_P(PngChunkValidityTest, DropsWhatBreaksTheRulesAndWritesAFileOtherReadersTake) {
  const ValidityCase& c = GetParam();
  std::unique_ptr<GpBitmap> decoded;
  ASSERT_EQ(codecs::DecodePng(PictureWith(c.ancillary), Gdiplus::EngineLimits{}, decoded), codecs::Refusal::None);
  std::vector<BYTE> written;
  ASSERT_EQ(codecs::EncodePng(*test_support::SavableBitmap(*decoded), written), Ok);

  const std::vector<Chunk> chunks = ChunksOf(written, kLookedAt);
  ASSERT_EQ(chunks.size(), c.written.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].type, c.written[i].type);
    EXPECT_EQ(chunks[i].data, c.written[i].data) << chunks[i].type;
  }
  std::string report;
  EXPECT_TRUE(PassesPngcheck(written, report)) << report;
  if (!test_support::HavePillow()) GTEST_SKIP() << "Pillow is not installed";
  const test_support::TempDir folder;
  const std::filesystem::path path = folder / "written.png";
  test_support::WriteFileBytes(path, written);
  EXPECT_EQ(test_support::RunPillowScript("tests/codecs/png/pillow_png_strict.py", "'" + path.string() + "'"), "ok\n");
}

const Bytes kTitle = Keyed("Title", Text("A picture"));

INSTANTIATE_TEST_SUITE_P(
    Png, PngChunkValidityTest,
    testing::Values(
        ValidityCase{"KeywordsOutsideTheRulesAreDropped",
                     {{"tEXt", Keyed(std::string(80, 'k'), Text("long"))},
                      {"tEXt", Keyed("", Text("empty"))},
                      {"tEXt", Keyed("Bell\a", Text("control"))},
                      {"tEXt", Keyed(" Lead", Text("space"))},
                      {"tEXt", Keyed("Trail ", Text("space"))},
                      {"tEXt", Keyed("Two  spaces", Text("space"))},
                      {"zTXt", Keyed("Caf\xE9\x85", Joined({{0}, Zlib("Latin-1 but not printable")}))},
                      {"tEXt", kTitle},
                      {"tEXt", Keyed(std::string(79, 'k'), Text("longest"))}},
                     {{"tEXt", kTitle}, {"tEXt", Keyed(std::string(79, 'k'), Text("longest"))}}},
        ValidityCase{"TextMustReadAsItsKindSays",
                     {{"tEXt", Keyed("Comment", Text(std::string("nul\0inside", 10)))},
                      {"zTXt", Keyed("Comment", Joined({{0}, Text("not a zlib stream")}))},
                      {"zTXt", Keyed("Comment", Joined({{1}, Zlib("unknown method")}))},
                      {"iTXt", International("Comment", true, Text("not a zlib stream"))},
                      {"iTXt", International("Comment", false, Text("\xC3\x28 is not UTF-8"))},
                      {"iTXt", International("Comment", true, Zlib("\xED\xA0\x80 a surrogate"))},
                      {"zTXt", Keyed("Comment", Joined({{0}, Zlib("deflated")}))},
                      {"iTXt", International("Comment", true, Zlib("gr\xC3\xBC\xC3\x9F"))}},
                     {{"zTXt", Keyed("Comment", Joined({{0}, Zlib("deflated")}))},
                      {"iTXt", International("Comment", true, Zlib("gr\xC3\xBC\xC3\x9F"))}}},
        ValidityCase{"ChromaticitiesOutOfRangeAreDropped",
                     {{"cHRM", Big32({31270, 72900, 64000, 33000, 30000, 60000, 15000, 6000})}},
                     {}},
        ValidityCase{"PrimariesOnOneLineAreDropped",
                     {{"cHRM", Big32({31270, 32900, 10000, 10000, 20000, 20000, 30000, 30000})}},
                     {}},
        ValidityCase{"ValidChromaticitiesAreKept", {{"cHRM", kSrgbChromaticities}}, {{"cHRM", kSrgbChromaticities}}},
        ValidityCase{"AGammaOutOfRangeIsDropped", {{"gAMA", Big32({700000000})}}, {}},
        ValidityCase{"AGammaInRangeIsKept", {{"gAMA", Big32({45455})}}, {{"gAMA", Big32({45455})}}},
        ValidityCase{"AProfileWinsOverSrgb", {{"sRGB", {0}}, {"iCCP", ProfileChunk()}}, {{"iCCP", ProfileChunk()}}},
        ValidityCase{"SrgbAloneIsKept", {{"sRGB", {1}}}, {{"sRGB", {1}}}},
        ValidityCase{"AChunkTypeWithItsReservedBitSetIsDropped",
                     {{"prvt", Text("reserved")}, {"prVt", Text("private")}},
                     {{"prVt", Text("private")}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
