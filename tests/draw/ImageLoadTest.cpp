// Loading real files written into a temporary folder.
#include "Draw/Image.h"

#include "draw/DrawTestSupport.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using Draw_ns::BitmapHolder_cl;
using Draw_ns::Image_cl;
using draw_test::BmpFile;
using draw_test::MakeBitmap;
using draw_test::Palette;
using draw_test::PathText;
using draw_test::Pixels;
using draw_test::RaisedBy;
using draw_test::ReadPalette;
using draw_test::ReadPixels;
namespace fs = std::filesystem;

// Members are destroyed in reverse order, so the holder lets go of its bitmap before the folder
// object goes.
class ImageLoadTest : public testing::Test {
 protected:
  test_support::TempDir folder;
  BitmapHolder_cl holder;
};

struct RefusedFile {
  const char* name;
  // Puts the case's content at the path, or leaves the path empty for a missing file.
  std::function<void(const fs::path&)> make;
  std::u16string message;
  std::u16string reason;  // the engine's
};
void PrintTo(const RefusedFile& value, std::ostream* out) { *out << value.name; }

class RefusedFileTest : public ImageLoadTest, public testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedFileTest, RaisesAUserErrorWithThePathAndEmptiesTheHolder) {
  // The name ends in .bmp in every case, so what separates the cases is what lies at the path, not
  // its extension.
  const fs::path path = folder / "picture.bmp";
  GetParam().make(path);
  // The holder's earlier bitmap goes even though the load fails.
  holder.Reset(MakeBitmap(2, 1, Gdiplus::PixelFormat8bppIndexed, {0, 1}));

  const auto raised = RaisedBy([&] { Image_cl::Load(holder, PathText(path)); });

  // 0 marks a user error; -1, which the sixteen-bit test below expects, means that nothing was
  // raised.
  EXPECT_EQ(raised.isSystemError, 0);
  EXPECT_EQ(raised.message, GetParam().message);
  // The path travels in the remark, apart from the message, so the message text stays the same for
  // every file.
  EXPECT_EQ(raised.remark, PathText(path).View());
  EXPECT_EQ(raised.reason, GetParam().reason);
  EXPECT_TRUE(holder.IsEmpty());
}

const std::u16string kNoImageFile = u"There is no image file.";
const std::u16string kUnexpectedFormat = u"Unexpected image file format.";

// Missing and Directory share a message but differ in the reason: with nothing at the path the
// engine gives none, while a directory is there and fails on reading. An empty file is treated
// like one of unknown content, not like a missing one.
INSTANTIATE_TEST_SUITE_P(
    Draw, RefusedFileTest,
    testing::Values(RefusedFile{"Missing", [](const fs::path&) {}, kNoImageFile, u""},
                    RefusedFile{"Directory", [](const fs::path& path) { fs::create_directory(path); }, kNoImageFile,
                                u"file cannot be read"},
                    RefusedFile{"TextFile",
                                [](const fs::path& path) { test_support::WriteFileText(path, "not an image"); },
                                kUnexpectedFormat, u"not a BMP, GIF, JPEG or PNG file"},
                    RefusedFile{"EmptyFile", [](const fs::path& path) { test_support::WriteFileText(path, ""); },
                                kUnexpectedFormat, u"not a BMP, GIF, JPEG or PNG file"},
                    RefusedFile{"TruncatedBmp",
                                [](const fs::path& path) {
                                  // A 4 x 4 picture at 24 bits has 48 bytes of pixels. Cutting 20
                                  // off the end leaves the headers whole, so the file is
                                  // recognised as a BMP and fails only over its pixel data.
                                  auto bytes = BmpFile(4, 4, 24, Pixels(48, 9));
                                  bytes.resize(bytes.size() - 20);
                                  test_support::WriteFileBytes(path, bytes);
                                },
                                kUnexpectedFormat, u"truncated image data"}),
    [](const auto& info) { return std::string(info.param.name); });

// PNG files of 16-bit samples, of every colour type, load at 16 bits a
// sample, as 64-bit ARGB.
class SixteenBitFileTest : public ImageLoadTest, public testing::WithParamInterface<const char*> {};

fs::path PngSuiteFile(const std::string& name) { return test_support::SourceTreePath("tests/data/pngsuite") / name; }

TEST_P(SixteenBitFileTest, LoadsAsSixtyFourBitArgb) {
  const fs::path path = folder / "picture.png";
  fs::copy_file(PngSuiteFile(GetParam()), path);

  const auto raised = RaisedBy([&] { Image_cl::Load(holder, PathText(path)); });

  // The message is narrowed character by character, only to be printed if the load raised
  // something.
  EXPECT_EQ(raised.isSystemError, -1) << std::string(raised.message.begin(), raised.message.end());
  // An assertion that ends the test here, since the next line goes through the bitmap.
  ASSERT_FALSE(holder.IsEmpty());
  EXPECT_EQ(holder.GetBitmap()->GetPixelFormat(), Gdiplus::PixelFormat64bppARGB);
}

// The first eight characters, such as basn0g16, drop the extension, whose dot is not allowed in a
// test name.
INSTANTIATE_TEST_SUITE_P(Draw, SixteenBitFileTest,
                         testing::Values("basn0g16.png", "tbwn0g16.png", "basn4a16.png", "basn2c16.png", "tbbn2c16.png",
                                         "basn6a16.png", "basi6a16.png"),
                         [](const auto& info) { return std::string(info.param).substr(0, 8); });

TEST_F(ImageLoadTest, FourBitFileOfOddWidthBecomesEightBitIndexed) {
  const fs::path path = folder / "four.bmp";
  // Four entries where 4 bits could address sixteen: the loaded palette must keep these four and
  // not be padded.
  const Palette palette = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
  // 3 x 2: two bytes a row; the last pixel of each row is a high half.
  test_support::WriteFileBytes(path, BmpFile(3, 2, 4, {0x01, 0x20, 0x32, 0x10}, palette));

  Image_cl::Load(holder, PathText(path));

  Gdiplus::Bitmap& loaded = *holder.GetBitmap();
  EXPECT_EQ(loaded.GetPixelFormat(), Gdiplus::PixelFormat8bppIndexed);
  EXPECT_EQ(ReadPixels(loaded), (Pixels{0, 1, 2, 3, 2, 1}));
  EXPECT_EQ(ReadPalette(loaded), palette);
}

TEST_F(ImageLoadTest, TwentyFourBitFileBecomesOpaqueArgbWithItsColours) {
  const fs::path path = folder / "rgb.bmp";
  // Every byte differs, so swapped colour channels, rows or columns would show; each group of
  // three gains an alpha of 255 and keeps its order.
  test_support::WriteFileBytes(path, BmpFile(2, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  Image_cl::Load(holder, PathText(path));

  Gdiplus::Bitmap& loaded = *holder.GetBitmap();
  EXPECT_EQ(loaded.GetPixelFormat(), Gdiplus::PixelFormat32bppARGB);
  EXPECT_EQ(ReadPixels(loaded), (Pixels{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
}

// Files written by the engine's encoders in the accepted formats load
// exactly as the engine decodes them.
struct KeptFile {
  const char* name;
  std::u16string mimeType;
  Gdiplus::PixelFormat format;
};
void PrintTo(const KeptFile& value, std::ostream* out) { *out << value.name; }

// Compares Load with a direct decode of the same file, not with the bitmap that was encoded,
// because an encoder may lose something: GIF has no partly transparent palette entries, such as
// index 1 below.
class KeptFormatTest : public ImageLoadTest, public testing::WithParamInterface<KeptFile> {};

TEST_P(KeptFormatTest, StaysExactlyAsDecoded) {
  // No extension: the encoder is picked by MIME type, and the decoder has to go by the content.
  const fs::path path = folder / "kept";
  {
    // The inner scope destroys the original before the file is opened again for decoding.
    std::unique_ptr<Gdiplus::Bitmap> original;
    if (GetParam().format == Gdiplus::PixelFormat8bppIndexed) {
      // More than 16 colours, so that no encoder narrows the indices.
      Palette palette(20, 0xFF0000FF);
      // One half-transparent, one fully transparent and one distinct last entry, each used by a
      // pixel, so that changes to alpha or to the end of the palette are seen.
      palette[1] = 0x8000FF00;
      palette[2] = 0x00FF0000;
      palette[19] = 0xFF123456;
      original = MakeBitmap(3, 2, GetParam().format, {0, 1, 2, 19, 1, 0}, palette);
    } else if (GetParam().format == Gdiplus::PixelFormat64bppARGB) {
      original = MakeBitmap(2, 1, GetParam().format, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    } else {
      // The alphas are 4 and 255, so the picture is not opaque throughout and its alpha carries
      // information.
      original = MakeBitmap(2, 1, GetParam().format, {1, 2, 3, 4, 5, 6, 7, 255});
    }
    ASSERT_EQ(draw_test::SaveWithEncoder(*original, path, GetParam().mimeType), Gdiplus::Ok);
  }
  const std::u16string wide = test_support::Wide(path);
  Gdiplus::Bitmap decoded(wide.c_str());
  ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok);
  // Guards the premise: had the engine decoded the file to another format, the comparison below
  // would not test the format this case is named for.
  ASSERT_EQ(decoded.GetPixelFormat(), GetParam().format);

  Image_cl::Load(holder, PathText(path));

  Gdiplus::Bitmap& loaded = *holder.GetBitmap();
  EXPECT_EQ(loaded.GetPixelFormat(), GetParam().format);
  EXPECT_EQ(ReadPixels(loaded), ReadPixels(decoded));
  EXPECT_EQ(ReadPalette(loaded), ReadPalette(decoded));
}

// GIF appears only with indexed pixels and 64-bit ARGB only with PNG, the one format here that
// stores 16-bit samples.
INSTANTIATE_TEST_SUITE_P(Draw, KeptFormatTest,
                         testing::Values(KeptFile{"IndexedBmp", u"image/bmp", Gdiplus::PixelFormat8bppIndexed},
                                         KeptFile{"IndexedPng", u"image/png", Gdiplus::PixelFormat8bppIndexed},
                                         KeptFile{"IndexedGif", u"image/gif", Gdiplus::PixelFormat8bppIndexed},
                                         KeptFile{"ArgbBmp", u"image/bmp", Gdiplus::PixelFormat32bppARGB},
                                         KeptFile{"ArgbPng", u"image/png", Gdiplus::PixelFormat32bppARGB},
                                         KeptFile{"Argb64Png", u"image/png", Gdiplus::PixelFormat64bppARGB}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
