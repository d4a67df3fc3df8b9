// The margins are those of the picture a viewer shows: for each EXIF
// orientation, the trimmed file shows what ImageMagick shows of the
// original cut by the same margins, and keeps its orientation.
#include "metadata/MetadataReaders.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace metadata_test {
namespace {

struct OrientationCase {
  int orientation;
  const char* extension;
};
void PrintTo(const OrientationCase& value, std::ostream* out) { *out << value.orientation << value.extension; }

class OrientationTrimTest : public testing::TestWithParam<OrientationCase> {
 protected:
  test_support::TempDir temp_;
};

TEST_P(OrientationTrimTest, TheMarginsCutTheSidesAViewerShows) {
  const int orientation = GetParam().orientation;
  const std::string extension = GetParam().extension;
  const std::string name = "oriented-" + std::to_string(orientation) + extension;
  const fs::path source = Fixture(name);
  const fs::path file = temp_ / name;
  fs::copy_file(source, file);
  const TrimMargins margins{3, 5, 7, 11};
  Trim(file, margins);

  // The stored picture is 48 x 32; orientations 5 to 8 show it on its side.
  const bool turned = orientation >= 5;
  const int shownWidth = turned ? 32 : 48;
  const int shownHeight = turned ? 48 : 32;
  const std::string crop = std::to_string(shownWidth - margins.left - margins.right) + "x" +
                           std::to_string(shownHeight - margins.top - margins.bottom) + "+" +
                           std::to_string(margins.left) + "+" + std::to_string(margins.top);
  EXPECT_EQ(ExifToolValue(file, "Orientation"), std::to_string(orientation));
  if (extension == ".png") {
    // ImageMagick does not read a PNG's orientation: it is handed over.
    EXPECT_EQ(DifferentPixels(Shown(source, orientation, crop), Shown(file, orientation)), 0);
  } else {
    EXPECT_GE(Psnr(Shown(source, 0, crop), Shown(file)), 40.0);
  }
}

std::vector<OrientationCase> AllOrientations() {
  std::vector<OrientationCase> cases;
  for (const char* extension : {".png", ".jpg"}) {
    for (int orientation = 1; orientation <= 8; ++orientation) cases.push_back({orientation, extension});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Metadata, OrientationTrimTest, testing::ValuesIn(AllOrientations()), [](const auto& info) {
  return std::string(info.param.extension + 1) + std::to_string(info.param.orientation);
});

}  // namespace
}  // namespace metadata_test
