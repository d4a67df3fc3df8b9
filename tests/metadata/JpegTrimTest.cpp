// JPEG files through a whole trim: every tag of a phone photo but its size,
// thumbnail and second picture; the source's quality and chroma sampling;
// no CMYK profile on RGB pixels; quality 90 for pixels of another format.
#include "metadata/FixtureCopies.h"
#include "metadata/MetadataReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace metadata_test {
namespace {

using test_support::ReadFileBytes;

class JpegTrimTest : public FixtureCopies {};

bool Contains(const std::vector<unsigned char>& file, const std::string& part) {
  return !part.empty() && std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

TEST_F(JpegTrimTest, APhonePhotoKeepsEveryTagButItsSizeThumbnailAndSecondPicture) {
  const fs::path source = Fixture("phone.jpg");
  const fs::path file = Copy("phone.jpg");
  // Shown turned right (orientation 6): the shown top and bottom are the
  // stored left and right.
  Trim(file, {10, 4, 6, 2});

  const std::vector<std::string> changed = {"[IFD1]",
                                            "[MPF0]",
                                            "[MPImage1]",
                                            "[MPImage2]",
                                            "[File] ImageWidth",
                                            "[File] ImageHeight",
                                            "[ExifIFD] ExifImageWidth",
                                            "[ExifIFD] ExifImageHeight",
                                            "[Composite] ImageSize",
                                            "[Composite] Megapixels"};
  const auto before = ExifToolTags(source);
  const auto after = ExifToolTags(file);
  EXPECT_EQ(Without(after, changed), Without(before, changed));
  EXPECT_EQ(Without(after, {"[IFD1]", "[MPF0]", "[MPImage1]", "[MPImage2]"}), after) << "thumbnail or MPF kept";
  EXPECT_NE(Without(before, {"[IFD1]"}), before) << "the fixture has a thumbnail";

  EXPECT_EQ(ExifToolValue(file, "ExifImageWidth"), "146");
  EXPECT_EQ(ExifToolValue(file, "ExifImageHeight"), "112");
  EXPECT_EQ(ExifToolValue(file, "Orientation"), "6");
  EXPECT_EQ(ExifToolBytes(file, "MakerNotes"), ExifToolBytes(source, "MakerNotes"));
  EXPECT_FALSE(ExifToolBytes(source, "MakerNotes").empty());
  EXPECT_EQ(IccProfile(file), IccProfile(source));
  EXPECT_FALSE(IccProfile(source).empty());

  // Not a byte of the old thumbnail or second picture is left.
  const auto written = ReadFileBytes(file);
  EXPECT_FALSE(Contains(written, ExifToolBytes(source, "ThumbnailImage")));
  EXPECT_FALSE(Contains(written, ExifToolBytes(source, "PreviewImage")));
}

// A copy written to another folder carries what a trim in place keeps, and
// its source keeps every byte.
TEST_F(JpegTrimTest, ACopyInAnotherFolderKeepsWhatATrimInPlaceKeeps) {
  const fs::path inPlace = Copy("phone.jpg");
  const fs::path source = Copy("phone.jpg", "source.jpg");
  fs::create_directory(temp_ / "out");
  const fs::path copy = temp_ / "out" / "source.jpg";
  const TrimMargins margins{10, 4, 6, 2};
  Trim(inPlace, margins);
  TrimImageFileTo(Base_ns::String_cl(test_support::Wide(source)), Base_ns::String_cl(test_support::Wide(copy)),
                  margins);

  EXPECT_EQ(ExifToolTags(copy), ExifToolTags(inPlace));
  EXPECT_EQ(ExifToolValue(copy, "ExifImageWidth"), "146");
  EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(inPlace));
  EXPECT_EQ(ReadFileBytes(source), ReadFileBytes(Fixture("phone.jpg")));
}

struct QualityCase {
  const char* fixture;
};
void PrintTo(const QualityCase& value, std::ostream* out) { *out << value.fixture; }

class JpegQualityTest : public JpegTrimTest, public testing::WithParamInterface<QualityCase> {};

// A trim of 16 pixels off the right and the bottom keeps every block in its
// place: the file comes back with its own tables and sampling, in its size
// class and close to its pixels; a progressive file as baseline.
TEST_P(JpegQualityTest, ATrimOnTheBlockGridKeepsTablesSamplingAndSize) {
  const fs::path source = Fixture(GetParam().fixture);
  const fs::path file = Copy(GetParam().fixture);
  Trim(file, {0, 16, 0, 16});

  auto before = PillowFacts(source);
  const auto after = PillowFacts(file);
  EXPECT_EQ(after.at("progressive"), "0");
  before["progressive"] = "0";
  const std::string size = before.at("size");
  const int width = std::stoi(size.substr(0, size.find('x')));
  const int height = std::stoi(size.substr(size.find('x') + 1));
  const std::string kept = std::to_string(width - 16) + "x" + std::to_string(height - 16);
  before["size"] = kept;
  EXPECT_EQ(after, before);
  const double keptShare = static_cast<double>((width - 16) * (height - 16)) / (width * height);
  const double expectedSize = static_cast<double>(fs::file_size(source)) * keptShare;
  EXPECT_NEAR(static_cast<double>(fs::file_size(file)), expectedSize, expectedSize * 0.15);
  EXPECT_GE(Psnr(Shown(source, 0, kept + "+0+0"), Shown(file)), 45.0);
}

INSTANTIATE_TEST_SUITE_P(Metadata, JpegQualityTest,
                         testing::Values(QualityCase{"q98-444.jpg"}, QualityCase{"progressive.jpg"}),
                         [](const auto& info) {
                           std::string name = info.param.fixture;
                           std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                           return name;
                         });

TEST_F(JpegTrimTest, ACmykFileComesBackAsRgbWithoutItsCmykProfile) {
  const fs::path file = Copy("cmyk.jpg");
  ASSERT_FALSE(IccProfile(file).empty());
  ASSERT_EQ(PillowFacts(file).at("mode"), "CMYK");
  Trim(file, {1, 1, 1, 1});
  EXPECT_EQ(PillowFacts(file).at("mode"), "RGB");
  EXPECT_EQ(IccProfile(file), "");
}

// A PNG under a .jpg name: the pixels have no JPEG tables, so the file is
// written at quality 90; its profile, density and XMP go along.
TEST_F(JpegTrimTest, PixelsOfAnotherFormatAreWrittenAtQuality90WithWhatJpegCanHold) {
  const fs::path file = Copy("scan.png", "scan.jpg");
  const fs::path reference = temp_ / "reference.jpg";
  WriteQuality90Jpeg(Fixture("scan.png"), reference);
  Trim(file, {1, 1, 1, 1});

  const auto facts = PillowFacts(file);
  const auto expected = PillowFacts(reference);
  for (const char* fact : {"sampling", "table0", "table1"}) EXPECT_EQ(facts.at(fact), expected.at(fact)) << fact;
  EXPECT_EQ(facts.at("dpi"), "300x300");
  EXPECT_EQ(IccProfile(file), IccProfile(Fixture("scan.png")));
  EXPECT_EQ(ExifToolValue(file, "XMP-dc:Creator"), "Archive Office");
}

}  // namespace
}  // namespace metadata_test
