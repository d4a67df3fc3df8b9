// The engine keeps why it refused the last file it was asked to decode, and
// answers the flat API's status of that refusal.
#include "EngineSession.h"

#include "gdiplus/Gdiplus.h"
#include "gdiplus/LastRefusal.h"
#include "posix/PathText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace Gdiplus;
using test_support::Wide;
namespace fs = std::filesystem;

// Without the environment variable the path is taken from the working directory, so the tests then
// have to run from the root of the source tree.
fs::path PngSuiteFile(const std::string& name) {
  const char* source = std::getenv("VORLANE_SOURCE_DIR");
  return fs::path(source != nullptr ? source : ".") / "tests/data/pngsuite" / name;
}

// One way of filling the path and what decoding it must give. The status and the reason are
// separate expectations because a file can decode with Ok and still leave a reason.
struct FileCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  Status status;
  std::string_view reason;
};
// googletest finds this by argument-dependent lookup and names the case in its messages, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class LastRefusal : public gdiplus_test::WithEngine, public testing::WithParamInterface<FileCase> {
 protected:
  test_support::TempDir dir_;
};

TEST_P(LastRefusal, NamesWhyTheLastFileWasRefused) {
  const fs::path path = dir_ / "picture.png";
  GetParam().make(path);
  // A refusal before is forgotten by the next call.
  test_support::WriteFileText(dir_ / "text.png", "not an image");
  // The constructor yields an object even for a refused file, so it is deleted at once. The text
  // is held apart from the bitmap and can still be read afterwards.
  delete new Bitmap(Wide(dir_ / "text.png").c_str());
  // Makes sure there is an old reason to forget. Without it, a case that expects an empty text
  // would pass even if the text were never cleared.
  ASSERT_EQ(GetLastRefusalText(), "not a BMP, GIF, JPEG or PNG file");

  const std::unique_ptr<Bitmap> bitmap(new Bitmap(Wide(path).c_str()));
  EXPECT_EQ(bitmap->GetLastStatus(), GetParam().status);
  EXPECT_EQ(GetLastRefusalText(), GetParam().reason);
}

// copy_file throws when the source is missing or the target exists, so a missing suite file fails
// the test instead of looking like a refusal.
void CopySuiteFile(const char* name, const fs::path& path) { fs::copy_file(PngSuiteFile(name), path); }

INSTANTIATE_TEST_SUITE_P(
    Files, LastRefusal,
    testing::Values(FileCase{"Decoded", [](const fs::path& path) { CopySuiteFile("basn3p01.png", path); }, Ok, ""},
                    FileCase{"SixteenBitSamplesDecodeButAreNamed",
                             [](const fs::path& path) { CopySuiteFile("basn2c16.png", path); }, Ok,
                             "16-bit samples are not supported"},
                    FileCase{"Truncated",
                             [](const fs::path& path) {
                               CopySuiteFile("basn3p01.png", path);
                               // The closing IEND chunk of a PNG takes 12 bytes, so cutting 20
                               // also removes the last 8 of the chunk before it: its 4-byte
                               // checksum and 4 bytes of its data.
                               fs::resize_file(path, fs::file_size(path) - 20);
                             },
                             UnknownImageFormat, "truncated image data"},
                    FileCase{"Checksum", [](const fs::path& path) { CopySuiteFile("xcsn0g01.png", path); },
                             UnknownImageFormat, "corrupt image data"},
                    FileCase{"NothingAtThePath", [](const fs::path&) {}, FileNotFound, ""},
                    FileCase{"Directory", [](const fs::path& path) { fs::create_directory(path); }, AccessDenied,
                             "file cannot be read"},
                    FileCase{"OverOneGibibyte",
                             [](const fs::path& path) {
                               test_support::WriteFileText(path, "BM");
                               // One byte above the limit: 2^30 + 1 = 1,073,741,825. The two
                               // letters written first give the file the start of a BMP.
                               fs::resize_file(path, (std::uintmax_t{1} << 30) + 1);  // sparse: no disk used
                             },
                             OutOfMemory, "file over 1 GiB"},
                    FileCase{"BeyondThePixelLimit",
                             [](const fs::path& path) {
                               // A 65535 x 65535 BMP header with no pixels behind it.
                               std::vector<unsigned char> file{'B', 'M', 0,    0,    0,  0, 0, 0, 0,    0,
                                                               54,  0,   0,    0,    40, 0, 0, 0, 0xFF, 0xFF,
                                                               0,   0,   0xFF, 0xFF, 0,  0, 1, 0, 24,   0};
                               // The 30 bytes listed end with the bit depth; zeros fill the rest
                               // of the 14-byte file header and 40-byte info header. The size it
                               // claims, 65535 x 65535 = 4,294,836,225 pixels, is far above 2^28 =
                               // 268,435,456.
                               file.resize(54, 0);
                               test_support::WriteFileBytes(path, file);
                             },
                             OutOfMemory, "more than 2^28 pixels"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST without the engine fixture, because the test has to start and shut down the engine
// itself.
TEST(LastRefusalAcrossStartUps, OutlivesTheShutDownAndIsForgottenByTheNextStart) {
  test_support::TempDir dir;
  test_support::WriteFileText(dir / "text.png", "not an image");
  {
    // The inner scope ends this session before the text is read, so the first expectation runs
    // with the session over and the second after a new one has started.
    const gdiplus_test::EngineSession session;
    delete new Bitmap(Wide(dir / "text.png").c_str());
  }
  EXPECT_EQ(GetLastRefusalText(), "not a BMP, GIF, JPEG or PNG file");
  const gdiplus_test::EngineSession again;
  EXPECT_EQ(GetLastRefusalText(), "");
}

}  // namespace
