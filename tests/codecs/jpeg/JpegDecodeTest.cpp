// Decoding JPEG files: each kind of file gives its bitmap format and
// colours; truncated or corrupt data, precisions and processes the 8-bit
// decoder cannot read, too many scans and too large images are refused with
// their reason and leave the caller's bitmap alone; warnings that lose no
// pixel are not refusals.
#include "codecs/jpeg/JpegTestSupport.h"
#include "gdiplus/codecs/common/Codecs.h"
#include "support/LoweredLimits.h"

#include <gtest/gtest.h>

namespace {

using namespace Gdiplus;
using namespace jpeg_test;
using codecs::Refusal;

// Decodes and checks that a refusal left out as it was.
Refusal Decode(const Bytes& file, std::unique_ptr<GpBitmap>& out, const Gdiplus::EngineLimits& limits = {}) {
  // The caller's bitmap is stood in for by a 1 by 1 one, so that there is a pointer to compare
  // after a refusal. Starting from null would not tell a decoder that leaves the bitmap alone from
  // one that resets it.
  std::unique_ptr<GpBitmap> bitmap;
  GpBitmap::Create(Gdiplus::EngineLimits{}, 1, 1, PixelFormat32bppARGB, bitmap);
  // Kept for comparing addresses and never dereferenced, so it does no harm if the decode has
  // replaced and freed the bitmap. The check is of identity; the pixels of the 1 by 1 bitmap are
  // not looked at.
  const GpBitmap* before = bitmap.get();
  const Refusal refusal = codecs::DecodeJpeg(file, limits, bitmap);
  if (refusal != Refusal::None) {
    EXPECT_EQ(bitmap.get(), before) << "a refused decode replaced the bitmap";
  }
  // The move happens after a refusal too: out then holds the 1 by 1 bitmap and not null. Tests
  // that use the bitmap therefore have to assert Refusal::None first.
  out = std::move(bitmap);
  return refusal;
}

// For tests that need just the outcome. It goes through the overload above, so these tests also
// check that a refusal leaves the bitmap alone.
Refusal Decode(const Bytes& file, const Gdiplus::EngineLimits& limits = {}) {
  std::unique_ptr<GpBitmap> bitmap;
  return Decode(file, bitmap, limits);
}

const Rgb kRed{220, 40, 40};
const Rgb kGreen{40, 200, 60};
const Rgb kBlue{30, 60, 210};
const Rgb kYellow{230, 210, 50};

// One fixture and what it must decode to. The file name up to its first dot also becomes the
// test's name, so two cases may not differ in the extension alone.
struct DecodeCase {
  const char* file;
  PixelFormat format;
  INT width;
  INT height;
  std::array<Rgb, 4> quadrants;  // top left, top right, bottom left, bottom right
};

class JpegDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(JpegDecode, GivesItsFormatSizeAndColours) {
  const DecodeCase& c = GetParam();
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(Decode(ReadFixture(c.file), bitmap), Refusal::None);
  EXPECT_EQ(bitmap->Format(), c.format);
  ASSERT_EQ(bitmap->Width(), c.width);
  ASSERT_EQ(bitmap->Height(), c.height);
  if (c.format == PixelFormat32bppARGB) {
    // Colour files are opaque: every fourth byte is 255.
    for (INT y = 0; y < c.height; ++y) {
      for (INT x = 0; x < c.width; ++x) ASSERT_EQ(bitmap->Row(y)[4 * x + 3], 255) << x << "," << y;
    }
  }
  // Gray files keep one byte per pixel, and the palette must map index i to the opaque gray of
  // level i, so that indices can be read as levels: entry 0x80 is 0xFF808080.
  if (c.format == PixelFormat8bppIndexed) {
    ASSERT_EQ(bitmap->Palette().size(), 256u);
    for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(bitmap->Palette()[i], 0xFF000000u | i << 16 | i << 8 | i);
    EXPECT_EQ(bitmap->PaletteFlags(), static_cast<UINT>(PaletteFlagsGrayScale));
  }
  // Samples one pixel near the middle of each quadrant, away from the borders where lossy coding
  // mixes neighbouring colours. q % 2 picks the column and q / 2 the row, which is the order of
  // DecodeCase::quadrants. For the 33 by 17 file, q = 3 gives x = 99 / 4 = 24 and y = 51 / 4 = 12.
  for (int q = 0; q < 4; ++q) {
    const INT x = q % 2 == 0 ? c.width / 4 : 3 * c.width / 4;
    const INT y = q / 2 == 0 ? c.height / 4 : 3 * c.height / 4;
    const Rgb found = ColourAt(*bitmap, x, y);
    // JPEG coding does not keep colours exactly, so a distance of up to 8 passes.
    EXPECT_LE(Distance(found, c.quadrants[static_cast<std::size_t>(q)]), 8)
        << "quadrant " << q << " is " << found[0] << "," << found[1] << "," << found[2];
  }
}

const std::array<Rgb, 4> kColours{kRed, kGreen, kBlue, kYellow};
const std::array<Rgb, 4> kGrays{Rgb{30, 30, 30}, Rgb{100, 100, 100}, Rgb{170, 170, 170}, Rgb{240, 240, 240}};
// Cyan, magenta, yellow and a middle gray, as RGB after conversion. The two CMYK files and the
// YCCK one share these values, so all three must come out alike, however their inks are stored.
const std::array<Rgb, 4> kInks{Rgb{0, 255, 255}, Rgb{255, 0, 255}, Rgb{255, 255, 0}, Rgb{127, 127, 127}};

// The subsampled, progressive, arithmetic and restart files share one set of colours, so the way
// of coding must not show in the result. The odd size, 33 by 17, is one pixel more than whole
// 8-pixel blocks in both directions and so needs partly used blocks at the right and bottom.
INSTANTIATE_TEST_SUITE_P(Fixtures, JpegDecode,
                         testing::Values(DecodeCase{"baseline-420.jpg", PixelFormat32bppARGB, 32, 32, kColours},
                                         DecodeCase{"baseline-422.jpg", PixelFormat32bppARGB, 32, 32, kColours},
                                         DecodeCase{"baseline-444.jpg", PixelFormat32bppARGB, 32, 32, kColours},
                                         DecodeCase{"progressive.jpg", PixelFormat32bppARGB, 32, 32, kColours},
                                         DecodeCase{"arithmetic.jpg", PixelFormat32bppARGB, 32, 32, kColours},
                                         DecodeCase{"restart.jpg", PixelFormat32bppARGB, 32, 32, kColours},
                                         DecodeCase{"odd-size.jpg", PixelFormat32bppARGB, 33, 17, kColours},
                                         DecodeCase{"gray.jpg", PixelFormat8bppIndexed, 32, 32, kGrays},
                                         DecodeCase{"gray-progressive.jpg", PixelFormat8bppIndexed, 32, 32, kGrays},
                                         DecodeCase{"gray-64-scans.jpg", PixelFormat8bppIndexed, 32, 32, kGrays},
                                         DecodeCase{"cmyk-adobe.jpg", PixelFormat32bppARGB, 32, 32, kInks},
                                         DecodeCase{"cmyk-plain.jpg", PixelFormat32bppARGB, 32, 32, kInks},
                                         DecodeCase{"ycck.jpg", PixelFormat32bppARGB, 32, 32, kInks}),
                         [](const auto& info) {
                           // GoogleTest takes letters, digits and underscores in parameter names,
                           // so the extension is cut off and hyphens are replaced:
                           // "baseline-420.jpg" becomes "baseline_420".
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

TEST(JpegSignature, IsRecognisedByContentOnly) {
  const Bytes jpeg = ReadFixture("gray.jpg");
  EXPECT_TRUE(codecs::IsJpeg(jpeg));
  // Three bytes are enough to be recognised: the start-of-image marker and the 0xFF that opens the
  // next marker. Being recognised does not mean being decodable: the last check below gets
  // TruncatedData for these same bytes, while a PNG signature gets UnknownFormat.
  EXPECT_TRUE(codecs::IsJpeg(Bytes{0xFF, 0xD8, 0xFF}));
  EXPECT_FALSE(codecs::IsJpeg(Bytes{0xFF, 0xD8}));
  EXPECT_FALSE(codecs::IsJpeg(Bytes{}));
  EXPECT_FALSE(codecs::IsJpeg(Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  EXPECT_EQ(Decode(Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), Refusal::UnknownFormat);
  EXPECT_EQ(Decode(Bytes{0xFF, 0xD8, 0xFF}), Refusal::TruncatedData);
}

class JpegTruncation : public testing::TestWithParam<std::string> {};

TEST_P(JpegTruncation, EveryPrefixIsRefused) {
  const Bytes file = ReadFixture(GetParam());
  // The whole file has to decode first, or the refusals below could come from the fixture and not
  // from the cut.
  ASSERT_EQ(Decode(file), Refusal::None);
  // Runs from the empty file to the one that lacks just its last byte. Below three bytes the
  // signature is incomplete, hence the other refusal. There is one decode per byte of the file, so
  // a large fixture would make this test slow.
  for (std::size_t length = 0; length < file.size(); ++length) {
    EXPECT_EQ(Decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length))),
              length < 3 ? Refusal::UnknownFormat : Refusal::TruncatedData)
        << "prefix of " << length << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegTruncation,
                         testing::Values("baseline-420.jpg", "progressive.jpg", "arithmetic.jpg", "cmyk-adobe.jpg",
                                         "detailed-restart.jpg"),
                         [](const auto& info) {
                           std::string name = info.param.substr(0, info.param.find('.'));
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

// Warnings that lose no pixel: the file decodes to the same pixels as
// without the fault.
struct HarmlessCase {
  const char* name;
  // A plain function pointer, so the cases can be lambdas without captures. It returns void
  // because GoogleTest's ASSERT macros, used inside the changes, need that.
  void (*change)(Bytes& file);
};

class JpegHarmlessWarning : public testing::TestWithParam<HarmlessCase> {};

TEST_P(JpegHarmlessWarning, DecodesTheSamePixels) {
  const Bytes clean = ReadFixture("baseline-420.jpg");
  Bytes file = clean;
  GetParam().change(file);
  // A failed ASSERT inside a change leaves that function but not this test. Here the test stops if
  // the change did nothing; otherwise it would go on to compare the clean file with itself.
  ASSERT_NE(file, clean);
  std::unique_ptr<GpBitmap> expected;
  std::unique_ptr<GpBitmap> decoded;
  ASSERT_EQ(Decode(clean, expected), Refusal::None);
  ASSERT_EQ(Decode(file, decoded), Refusal::None);
  // Exactly zero, with no tolerance: both files carry the same coded data, so the same decoder
  // must give identical pixels.
  EXPECT_EQ(MeanDifference(*decoded, *expected), 0.0);
}

// Stray bytes before the nth marker with this code: 3 of them, or 16 where
// they follow coded data, which the decoder reads a few bytes ahead.
void InsertBefore(Bytes& file, unsigned char marker, int nth = 1, std::size_t count = 3) {
  std::size_t at = FindMarker(file, marker);
  // The search goes on two bytes further, past the marker just found; otherwise it would find the
  // same one again. It ends early when there are fewer than nth markers, and the check below
  // reports that.
  for (int i = 1; i < nth && at != std::string::npos; ++i) at = FindMarker(file, marker, at + 2);
  ASSERT_NE(at, std::string::npos);
  // The bytes go in front of the marker's 0xFF, so the marker itself stays whole. 0x5A is not
  // 0xFF, so the stray bytes cannot be taken for the start of a marker.
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), count, 0x5A);
}

// The stray bytes here all come before the coded data begins, where libjpeg skips ahead to the
// next marker with a warning. The same kind of bytes after a scan's data are refused, as the
// JpegDamagedScan cases show.
INSTANTIATE_TEST_SUITE_P(
    Warnings, JpegHarmlessWarning,
    testing::Values(HarmlessCase{"ExtraneousBytesBeforeTheTables", [](Bytes& file) { InsertBefore(file, 0xDB); }},
                    HarmlessCase{"ExtraneousBytesBeforeTheFrame", [](Bytes& file) { InsertBefore(file, 0xC0); }},
                    HarmlessCase{"ExtraneousBytesBeforeTheCodes", [](Bytes& file) { InsertBefore(file, 0xC4); }},
                    HarmlessCase{"ExtraneousBytesBeforeTheScan", [](Bytes& file) { InsertBefore(file, 0xDA); }},
                    HarmlessCase{"UnknownJfifVersion",
                                 [](Bytes& file) {
                                   // The marker takes 2 bytes, the length 2 and the identifier 5,
                                   // so offset 9 is the major version.
                                   const std::size_t app0 = FindMarker(file, 0xE0);
                                   ASSERT_NE(app0, std::string::npos);
                                   file[app0 + 9] = 3;  // after the length and "JFIF\0"
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Damage once a scan has begun: the coded data stops making sense, so the
// file is refused, however far libjpeg would still get.
struct DamageCase {
  const char* name;
  const char* file;
  void (*change)(Bytes& file);
  // Cases that name no refusal expect CorruptData; a file that simply ends too early names
  // TruncatedData instead.
  Refusal refusal = Refusal::CorruptData;
};

class JpegDamagedScan : public testing::TestWithParam<DamageCase> {};

TEST_P(JpegDamagedScan, IsRefused) {
  const Bytes clean = ReadFixture(GetParam().file);
  ASSERT_EQ(Decode(clean), Refusal::None);
  Bytes file = clean;
  GetParam().change(file);
  ASSERT_NE(file, clean);
  EXPECT_EQ(Decode(file), GetParam().refusal);
}

// One bit flipped. The places were chosen to throw libjpeg off in each way
// it notices, at the start, in the middle and at the end of the coded data.
template <std::size_t Offset, unsigned Bit>
void Flip(Bytes& file) {
  // Offsets count from the start of the file and fit the exact bytes of one fixture: if it is
  // coded anew, they have to be chosen again. Being template arguments, they let each flip be a
  // plain function pointer without captures. Flip<623, 7> toggles the 0x80 bit of byte 623.
  ASSERT_LT(Offset, file.size());
  file[Offset] ^= static_cast<unsigned char>(1u << Bit);
}

// Cut in the middle of the first scan's coded data, with or without an end
// marker to close the file.
template <bool Closed>
void CutInTheScan(Bytes& file) {
  const std::size_t scan = FindMarker(file, 0xDA);
  ASSERT_NE(scan, std::string::npos);
  // Keeps half of what lies between the scan marker and the end of the file: with the marker at
  // 600 in a file of 1000 bytes, 800 remain.
  file.resize(scan + (file.size() - scan) / 2);
  // With the end marker the file looks complete but its data runs out, which is expected as
  // CorruptData; without it the same cut is expected as TruncatedData.
  if (Closed) file.insert(file.end(), {0xFF, 0xD9});
}

INSTANTIATE_TEST_SUITE_P(
    Damage, JpegDamagedScan,
    testing::Values(
        // Stray bytes after the coded data of a scan.
        DamageCase{"ExtraneousBytesBeforeTheEnd", "baseline-420.jpg",
                   [](Bytes& file) { InsertBefore(file, 0xD9, 1, 16); }},
        DamageCase{"ExtraneousBytesBeforeARestart", "restart.jpg",
                   [](Bytes& file) { InsertBefore(file, 0xD0, 1, 16); }},
        DamageCase{"ExtraneousBytesBeforeTheSecondScan", "progressive.jpg",
                   [](Bytes& file) { InsertBefore(file, 0xDA, 2, 16); }},
        DamageCase{"ExtraneousBytesBeforeCodesBetweenScans", "progressive.jpg",
                   [](Bytes& file) {
                     // The search starts at the first scan, so it passes over the code tables in
                     // front of that scan and finds one that follows coded data.
                     const std::size_t codes = FindMarker(file, 0xC4, FindMarker(file, 0xDA));
                     ASSERT_NE(codes, std::string::npos);
                     file.insert(file.begin() + static_cast<std::ptrdiff_t>(codes), 16, 0x5A);
                   }},
        // Flipped bits that leave coded data over before the end marker.
        DamageCase{"FlipAtTheStartLeavesBytesOver", "detailed.jpg", Flip<623, 7>},
        DamageCase{"FlipInTheMiddleLeavesBytesOver", "detailed.jpg", Flip<1007, 3>},
        DamageCase{"FlipNearTheEndLeavesBytesOver", "detailed.jpg", Flip<1525, 7>},
        DamageCase{"FlipLeavesBytesBeforeTheNextScan", "detailed-progressive.jpg", Flip<323, 7>},
        DamageCase{"FlipLeavesBytesBeforeCodesBetweenScans", "detailed-progressive.jpg", Flip<410, 0>},
        DamageCase{"FlipLeavesBytesBeforeARestart", "detailed-restart.jpg", Flip<700, 7>},
        DamageCase{"FlipLeavesBytesBeforeTheLastRestart", "detailed-restart.jpg", Flip<1010, 7>},
        // Flipped bits that run the coded data into a marker, or out of codes.
        DamageCase{"FlipRunsIntoTheEnd", "detailed.jpg", Flip<1089, 0>},
        DamageCase{"FlipOfTheLastByteRunsIntoTheEnd", "detailed.jpg", Flip<1539, 7>},
        DamageCase{"FlipRunsIntoTheNextScan", "detailed-progressive.jpg", Flip<701, 3>},
        DamageCase{"FlipGivesABadCode", "detailed-progressive.jpg", Flip<242, 7>},
        DamageCase{"FlipBreaksARestartMarker", "detailed-restart.jpg", Flip<919, 7>},
        DamageCase{"FlipRunsIntoTheEndInsteadOfARestart", "detailed-restart.jpg", Flip<1263, 3>},
        // Cut files.
        DamageCase{"CutInTheScan", "detailed.jpg", CutInTheScan<false>, Refusal::TruncatedData},
        DamageCase{"CutInTheScanAndClosed", "detailed.jpg", CutInTheScan<true>},
        DamageCase{"CutInAProgressiveScanAndClosed", "detailed-progressive.jpg", CutInTheScan<true>},
        DamageCase{"CutInARestartIntervalAndClosed", "detailed-restart.jpg", CutInTheScan<true>}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegCorruption, AMissingRestartMarkerIsRefused) {
  Bytes file = ReadFixture("restart.jpg");
  const std::size_t marker = FindMarker(file, 0xD0);
  ASSERT_NE(marker, std::string::npos);
  // Both bytes of the marker go, so the coded data of two intervals runs together and the decoder
  // finds no marker where the restart interval ends.
  file.erase(file.begin() + static_cast<std::ptrdiff_t>(marker),
             file.begin() + static_cast<std::ptrdiff_t>(marker) + 2);
  EXPECT_EQ(Decode(file), Refusal::CorruptData);
}

TEST(JpegCorruption, GarbageInTheScanIsRefused) {
  Bytes file = ReadFixture("baseline-444.jpg");
  const std::size_t scan = FindMarker(file, 0xDA);
  const std::size_t end = FindMarker(file, 0xD9);
  // This also catches a missing scan marker, since npos is the largest size_t and cannot be less
  // than end.
  ASSERT_LT(scan, end);
  // A stray marker in the middle of the entropy-coded data.
  const std::size_t middle = (scan + end) / 2;
  // In coded data 0xFF followed by 0x00 stands for a plain 0xFF byte; followed by 0xC4 it is a
  // marker, so the data seems to stop halfway through the image.
  file[middle] = 0xFF;
  file[middle + 1] = 0xC4;
  EXPECT_EQ(Decode(file), Refusal::CorruptData);
}

struct FrameCase {
  const char* name;
  unsigned char marker;     // replaces the baseline frame marker
  unsigned char precision;  // replaces 8
  Refusal refusal;
};

class JpegUnsupportedFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(JpegUnsupportedFrame, IsRefusedCleanly) {
  Bytes file = ReadFixture("baseline-444.jpg");
  const std::size_t frame = FindMarker(file, 0xC0);
  ASSERT_NE(frame, std::string::npos);
  // The marker's code is its second byte, and the precision follows the two length bytes, at
  // offset 4. Nothing else changes, so the refusal has to come from what the frame header says.
  file[frame + 1] = GetParam().marker;
  file[frame + 4] = GetParam().precision;
  EXPECT_EQ(Decode(file), GetParam().refusal);
}

// The lossless process is refused with the same reason at 8 and at 16 bits, so there the process
// decides and not the precision. The 12-bit case has its own reason.
INSTANTIATE_TEST_SUITE_P(Frames, JpegUnsupportedFrame,
                         testing::Values(FrameCase{"TwelveBit", 0xC1, 12, Refusal::Samples12Bit},
                                         FrameCase{"SixteenBitLossless", 0xC3, 16, Refusal::UnsupportedJpegProcess},
                                         FrameCase{"EightBitLossless", 0xC3, 8, Refusal::UnsupportedJpegProcess},
                                         FrameCase{"Hierarchical", 0xC5, 8, Refusal::UnsupportedJpegProcess}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegScans, AFileWithMoreScansThanAnyEncoderWritesIsRefused) {
  // The two fixtures enclose the limit without fixing it: 64 scans must pass and 128 must not.
  EXPECT_EQ(Decode(ReadFixture("gray-64-scans.jpg")), Refusal::None);
  EXPECT_EQ(Decode(ReadFixture("gray-128-scans.jpg")), Refusal::TooManyScans);
}

void SetFrameSize(Bytes& file, unsigned width, unsigned height, unsigned char marker = 0xC0) {
  const std::size_t frame = FindMarker(file, marker);
  ASSERT_NE(frame, std::string::npos);
  // The frame header has the height before the width, each as two bytes with the high one first:
  // 65500 is written as 0xFF, 0xDC. The coded data stays that of the original size.
  file[frame + 5] = static_cast<unsigned char>(height >> 8);
  file[frame + 6] = static_cast<unsigned char>(height);
  file[frame + 7] = static_cast<unsigned char>(width >> 8);
  file[frame + 8] = static_cast<unsigned char>(width);
}

TEST(JpegImageSize, IsCheckedBeforeDecoding) {
  Bytes file = ReadFixture("baseline-444.jpg");
  SetFrameSize(file, 65500, 65500);
  // The file still holds the data of a 32 by 32 image, so this reason, and not one about missing
  // data, shows that the size was judged from the header.
  EXPECT_EQ(Decode(file), Refusal::TooManyPixels);
  SetFrameSize(file, 0, 32);
  EXPECT_EQ(Decode(file), Refusal::CorruptData);
}

TEST(JpegImageSize, LibjpegsOwnMemoryIsCapped) {
  // 2^28 pixels are within the engine's cap, but a progressive file keeps
  // all its coefficients: 1.5 GiB for three full-size components.
  Bytes file = ReadFixture("progressive.jpg");
  // A progressive frame has the marker 0xC2; with the default 0xC0 the frame would not be found
  // and the size would stay as it was.
  SetFrameSize(file, 16384, 16384, 0xC2);
  EXPECT_EQ(Decode(file), Refusal::OutOfMemory);
}

TEST(JpegImageSize, FollowsTheEngineCap) {
  // The image has 32 * 32 = 1024 pixels. A cap of 992 refuses it and a cap of 1024 lets it
  // through, so the cap itself is still allowed.
  EXPECT_EQ(Decode(ReadFixture("baseline-444.jpg"), test_support::WithMaxPixels(32 * 31)), Refusal::TooManyPixels);
  EXPECT_EQ(Decode(ReadFixture("baseline-444.jpg"), test_support::WithMaxPixels(32 * 32)), Refusal::None);
}

// Comments are kept in file order while they fit in the bound for the
// metadata of one file; one that would pass it is dropped whole.
TEST(JpegMetadataBound, CommentsBeyondTheBoundAreDropped) {
  const Bytes clean = ReadFixture("gray.jpg");
  Bytes file(clean.begin(), clean.begin() + 2);  // SOI
  // With a bound of 1000, the first comment brings the total to 600, the second would make it 1200
  // and is dropped, and the third makes it 700 and is kept. One dropped comment must not end the
  // collecting.
  for (const auto& [letter, length] : {std::pair{'a', 600}, {'b', 600}, {'c', 100}}) {
    // A segment's length counts its own two bytes but not the marker: 600 letters give 602,
    // written as 0x02, 0x5A.
    const std::size_t size = static_cast<std::size_t>(length) + 2;
    file.insert(file.end(), {0xFF, 0xFE, static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size)});
    file.insert(file.end(), static_cast<std::size_t>(length), static_cast<unsigned char>(letter));
  }
  // The rest of the fixture follows without its first two bytes, which were already copied ahead
  // of the comments.
  file.insert(file.end(), clean.begin() + 2, clean.end());
  Gdiplus::EngineLimits limits;
  limits.maxMetadataBytes = 1000;
  std::unique_ptr<GpBitmap> bitmap;
  ASSERT_EQ(codecs::DecodeJpeg(file, limits, bitmap), Refusal::None);
  const auto comments = RecordOf(bitmap->Properties(), PropertyTagComments, DecodeList);
  ASSERT_TRUE(comments.has_value());
  // Has to stop the test on a mismatch, since front() and back() below need a list that is not
  // empty.
  ASSERT_EQ(comments->size(), 2u);
  EXPECT_EQ(std::string(comments->front().begin(), comments->front().end()), std::string(600, 'a'));
  EXPECT_EQ(std::string(comments->back().begin(), comments->back().end()), std::string(100, 'c'));
}

}  // namespace
