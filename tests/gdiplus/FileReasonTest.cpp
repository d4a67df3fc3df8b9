// The engine's own file calls say why they failed, each call for itself:
// why a file was refused, why a save could not write.
#include "EngineSession.h"

#include "gdiplus/Gdiplus.h"
#include "support/ScopedSaveFailure.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace Gdiplus;
using test_support::Wide;
namespace fs = std::filesystem;

// Loads and saves bitmaps through the calls that take a reason string, and checks the returned
// status together with that text. On the load side, each parameterised case builds one file in a
// temporary folder, opens it, and compares both results with the case. On the save side, a small
// bitmap is written to paths that fail, either by an injected error or by the folder itself. The
// reason strings are deliberately reused or prefilled between calls, so text surviving from an
// earlier call shows up as a failure.
fs::path PngSuiteFile(const std::string& name) { return test_support::SourceTreePath("tests/data/pngsuite") / name; }

// One load case: make receives the path the test will open and may put a file, a folder or nothing
// there.
struct FileCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  Status status;
  std::u16string reason;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class RefusalReason : public gdiplus_test::WithEngine, public testing::WithParamInterface<FileCase> {
 protected:
  // GoogleTest builds a new fixture for each test, so every case starts with its own folder.
  test_support::TempDir dir_;
};

TEST_P(RefusalReason, NamesWhyTheFileWasRefused) {
  const fs::path path = dir_ / "picture.png";
  // The name ends in .png whatever make writes, yet the BMP header case must still reach the pixel
  // limit.
  GetParam().make(path);
  // What the reason held before the call is not kept.
  std::u16string reason = u"left from an earlier call";

  // The object exists even when loading fails, so the status is read from it afterwards.
  const std::unique_ptr<Bitmap> bitmap(new Bitmap(Wide(path).c_str(), reason));
  EXPECT_EQ(bitmap->GetLastStatus(), GetParam().status);
  EXPECT_EQ(reason, GetParam().reason);
}

// copy_file throws if the target already exists, so path must still be unused.
void CopySuiteFile(const char* name, const fs::path& path) { fs::copy_file(PngSuiteFile(name), path); }

INSTANTIATE_TEST_SUITE_P(
    Files, RefusalReason,
    testing::Values(FileCase{"Decoded", [](const fs::path& path) { CopySuiteFile("basn3p01.png", path); }, Ok, u""},
                    FileCase{"SixteenBitSamplesDecodeWithoutAReason",
                             [](const fs::path& path) { CopySuiteFile("basn2c16.png", path); }, Ok, u""},
                    FileCase{"Truncated",
                             [](const fs::path& path) {
                               CopySuiteFile("basn3p01.png", path);
                               // A PNG ends with a 12-byte IEND chunk, so losing 20 bytes also
                               // cuts 8 bytes from the chunk before it.
                               fs::resize_file(path, fs::file_size(path) - 20);
                             },
                             UnknownImageFormat, u"truncated image data"},
                    FileCase{"Checksum", [](const fs::path& path) { CopySuiteFile("xcsn0g01.png", path); },
                             UnknownImageFormat, u"corrupt image data"},
                    FileCase{"NotAnImage",
                             [](const fs::path& path) { test_support::WriteFileText(path, "not an image"); },
                             UnknownImageFormat, u"not a BMP, GIF, JPEG or PNG file"},
                    FileCase{"NothingAtThePath", [](const fs::path&) {}, FileNotFound, u""},
                    FileCase{"Directory", [](const fs::path& path) { fs::create_directory(path); }, AccessDenied,
                             u"file cannot be read"},
                    FileCase{"OverOneGibibyte",
                             [](const fs::path& path) {
                               test_support::WriteFileText(path, "BM");
                               // One byte past the limit: 1,073,741,824 + 1.
                               fs::resize_file(path, (std::uintmax_t{1} << 30) + 1);  // sparse: no disk used
                             },
                             OutOfMemory, u"file over 1 GiB"},
                    FileCase{"BeyondThePixelLimit",
                             [](const fs::path& path) {
                               // A 65535 x 65535 BMP header with no pixels behind it.
                               std::vector<unsigned char> file{'B', 'M', 0,    0,    0,  0, 0, 0, 0,    0,
                                                               54,  0,   0,    0,    40, 0, 0, 0, 0xFF, 0xFF,
                                                               0,   0,   0xFF, 0xFF, 0,  0, 1, 0, 24,   0};
                               // The 30 bytes listed end at the bit depth; zeros fill the rest of
                               // the 14-byte file header and 40-byte info header. 65535 x 65535 is
                               // 4,294,836,225 pixels, far above 2^28 = 268,435,456.
                               file.resize(54, 0);
                               test_support::WriteFileBytes(path, file);
                             },
                             OutOfMemory, u"more than 2^28 pixels"}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr CLSID kBmpEncoder{0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

class SaveReason : public gdiplus_test::WithEngine {
 protected:
  test_support::TempDir dir_;
  // Members are built after the base class and destroyed before it, so the bitmap lives entirely
  // within WithEngine's lifetime.
  Bitmap picture_{3, 2, PixelFormat32bppARGB};
};

TEST_F(SaveReason, AFailedWriteNamesTheSystemsReasonAndTheNextSaveClearsIt) {
  const fs::path path = dir_ / "a.bmp";
  std::u16string reason;
  {
    // The injected error lasts only for this block, which lets the second save below succeed.
    const test_support::ScopedSaveFailure diskFull(SaveStep::Write, ENOSPC);
    EXPECT_EQ(picture_.Save(Wide(path).c_str(), &kBmpEncoder, nullptr, reason), Win32Error);
  }
  EXPECT_EQ(reason, u"No space left on device");
  EXPECT_FALSE(fs::exists(path));

  // Passes the string that still holds the disk-full text, to show that a successful save clears
  // it.
  EXPECT_EQ(picture_.Save(Wide(path).c_str(), &kBmpEncoder, nullptr, reason), Ok);
  EXPECT_EQ(reason, u"");
}

TEST_F(SaveReason, AFolderThatCannotBeOpenedNamesTheSystemsReason) {
  std::u16string reason;
  EXPECT_EQ(picture_.Save(Wide(dir_ / "missing" / "a.bmp").c_str(), &kBmpEncoder, nullptr, reason), FileNotFound);
  EXPECT_EQ(reason, u"No such file or directory");
  // A regular file used as a folder gives the same FileNotFound as a missing folder; only the
  // reason tells the two apart.
  test_support::WriteFileText(dir_ / "plain", "a file, not a folder");
  EXPECT_EQ(picture_.Save(Wide(dir_ / "plain" / "a.bmp").c_str(), &kBmpEncoder, nullptr, reason), FileNotFound);
  EXPECT_EQ(reason, u"Not a directory");
}

TEST_F(SaveReason, ACallRefusedBeforeAnyWriteHasNoReason) {
  std::u16string reason = u"left from an earlier call";
  // The path is refused as a parameter, and the prefilled text must go even on this early return.
  EXPECT_EQ(picture_.Save(u"", &kBmpEncoder, nullptr, reason), InvalidParameter);
  EXPECT_EQ(reason, u"");
}

TEST(ReasonCalls, ANullReasonIsRefused) {
  const gdiplus_test::EngineSession session;
  GpBitmap* bitmap = nullptr;
  // The flat call takes the reason by pointer, so null can be passed here, unlike with the
  // reference used above; the output bitmap must stay null.
  EXPECT_EQ(DllExports::GdipCreateBitmapFromFileWithReason(u"a.png", &bitmap, nullptr), InvalidParameter);
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(DllExports::GdipSaveAddWithReason(nullptr, nullptr, nullptr), InvalidParameter);
}

}  // namespace
