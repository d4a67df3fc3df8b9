// PNG, GIF and BMP files through a whole trim, and files saved under
// another format's extension: what each format can hold comes through.
#include "metadata/FixtureCopies.h"
#include "metadata/MetadataReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace metadata_test {
namespace {

class TrimMetadataTest : public FixtureCopies {};

// exiftool's "YYYY:MM:DD HH:MM:SS" of a UTC time.
std::time_t UtcSeconds(const std::string& text) {
  std::tm utc{};
  if (strptime(text.c_str(), "%Y:%m:%d %H:%M:%S", &utc) == nullptr) return 0;
  return timegm(&utc);
}

TEST_F(TrimMetadataTest, APngScanKeepsItsChunksAndGetsTheTimeOfTheSave) {
  const fs::path source = Fixture("scan.png");
  const fs::path file = Copy("scan.png");
  const std::time_t start = std::time(nullptr);
  Trim(file, {2, 3, 4, 5});
  const std::time_t end = std::time(nullptr);

  // Everything but the chunk that is not safe to copy, in its part of the file.
  std::vector<std::string> expected = PngChunks(source);
  ASSERT_NE(std::find(expected.begin(), expected.end(), "prVT"), expected.end());
  std::erase(expected, "prVT");
  std::vector<std::string> chunks = PngChunks(file);
  const auto data = std::find(chunks.begin(), chunks.end(), "IDAT");
  for (const char* before : {"iCCP", "sBIT", "pHYs", "bKGD", "prVt"}) {
    EXPECT_NE(std::find(chunks.begin(), data, before), data) << before;
  }
  EXPECT_NE(std::find(data, chunks.end(), "prVa"), chunks.end());
  std::sort(expected.begin(), expected.end());
  std::sort(chunks.begin(), chunks.end());
  EXPECT_EQ(chunks, expected);

  const std::vector<std::string> changed = {"[PNG] ImageWidth", "[PNG] ImageHeight", "[PNG] ModifyDate",
                                            "[Composite] ImageSize", "[Composite] Megapixels"};
  EXPECT_EQ(Without(ExifToolTags(file), changed), Without(ExifToolTags(source), changed));
  const std::time_t saved = UtcSeconds(ExifToolValue(file, "PNG:ModifyDate"));
  EXPECT_GE(saved, start);
  EXPECT_LE(saved, end);
  EXPECT_EQ(IccProfile(file), IccProfile(source));
  EXPECT_EQ(PillowFacts(file).at("dpi"), "300x300");
}

TEST_F(TrimMetadataTest, AGifKeepsItsCommentAndXmp) {
  const fs::path source = Fixture("comment.gif");
  const fs::path file = Copy("comment.gif");
  Trim(file, {1, 2, 3, 4});
  // The GIF group is the file's structure, written anew.
  EXPECT_EQ(Without(ExifToolTags(file), {"[GIF]", "[Composite]"}),
            Without(ExifToolTags(source), {"[GIF]", "[Composite]"}));
  EXPECT_EQ(ExifToolValue(file, "Comment"), "Scanned at 300 dpi");
  EXPECT_EQ(ExifToolValue(file, "XMP-dc:Title"), "A map");
}

TEST_F(TrimMetadataTest, ABmpKeepsItsDensityAndEmbeddedProfile) {
  const fs::path source = Fixture("profile-v5.bmp");
  const fs::path file = Copy("profile-v5.bmp");
  Trim(file, {1, 1, 2, 2});
  EXPECT_EQ(IccProfile(file), IccProfile(source));
  EXPECT_FALSE(IccProfile(source).empty());
  EXPECT_EQ(PillowFacts(file).at("dpi"), "300x300");
  EXPECT_EQ(ExifToolValue(file, "PixelsPerMeterX"), "11811");
}

// Header fields of BMP and still GIF files that readers use, each as the
// source has it after a trim: a density of 0 stays 0, the colour-space
// fields of V4 and V5 headers stay, a still GIF keeps its background index
// and its delay.
struct HeaderFieldsCase {
  const char* fixture;
  std::vector<std::string> tags;
};
void PrintTo(const HeaderFieldsCase& value, std::ostream* out) { *out << value.fixture; }

class HeaderFieldsTest : public TrimMetadataTest, public testing::WithParamInterface<HeaderFieldsCase> {};

TEST_P(HeaderFieldsTest, ATrimKeepsTheFields) {
  const fs::path source = Fixture(GetParam().fixture);
  const fs::path file = Copy(GetParam().fixture);
  Trim(file, {1, 2, 3, 4});
  for (const std::string& tag : GetParam().tags) {
    EXPECT_EQ(ExifToolValue(file, tag), ExifToolValue(source, tag)) << tag;
    EXPECT_NE(ExifToolValue(source, tag), "") << tag;
  }
}

const std::vector<std::string> kColourSpaceTags = {"ColorSpace",   "RedEndpoint",     "GreenEndpoint",
                                                   "BlueEndpoint", "GammaRed",        "GammaGreen",
                                                   "GammaBlue",    "PixelsPerMeterX", "PixelsPerMeterY"};

INSTANTIATE_TEST_SUITE_P(Metadata, HeaderFieldsTest,
                         testing::Values(HeaderFieldsCase{"v4-calibrated.bmp", kColourSpaceTags},
                                         HeaderFieldsCase{
                                             "v5-linked.bmp",
                                             {"ColorSpace", "RenderingIntent", "LinkedProfileName", "PixelsPerMeterX"}},
                                         HeaderFieldsCase{"still.gif", {"BackgroundColor", "Duration"}}),
                         [](const auto& info) {
                           std::string name = info.param.fixture;
                           std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                           return name;
                         });

// A JPEG under a .png name: EXIF (patched, without its thumbnail), the
// profile and XMP go into the PNG; IPTC and comments have no place there.
TEST_F(TrimMetadataTest, AJpegSavedAsPngCarriesWhatPngCanHold) {
  const fs::path source = Fixture("phone.jpg");
  const fs::path file = Copy("phone.jpg", "phone.png");
  Trim(file, {0, 1, 0, 0});  // a margin, so that the file is written
  ASSERT_EQ(PngChunks(file).front(), "IHDR");

  const std::vector<std::string> others = {"[IFD1]", "[ExifIFD] ExifImageWidth", "[ExifIFD] ExifImageHeight"};
  const auto exif = [&](const fs::path& path) {
    std::multiset<std::string> tags;
    for (const std::string& tag : Without(ExifToolTags(path), others)) {
      if (tag.starts_with("[IFD0]") || tag.starts_with("[ExifIFD]") || tag.starts_with("[GPS]") ||
          tag.starts_with("[XMP")) {
        tags.insert(tag);
      }
    }
    return tags;
  };
  EXPECT_EQ(exif(file), exif(source));
  EXPECT_EQ(ExifToolValue(file, "ExifImageWidth"), "159");  // turned: the bottom shown is the right stored
  EXPECT_EQ(ExifToolValue(file, "ThumbnailImage"), "");
  EXPECT_EQ(ExifToolBytes(file, "MakerNotes"), ExifToolBytes(source, "MakerNotes"));
  EXPECT_EQ(IccProfile(file), IccProfile(source));
}

}  // namespace
}  // namespace metadata_test
