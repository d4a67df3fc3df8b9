/*
 * Tests reading and writing bitmap files through the Bitmap class on a real file system. Most
 * tests place something in a temporary directory, open it by path and look at the resulting
 * status; others save a small generated picture and decode it again. Together they show that the
 * content decides how a file is read and the encoder id how it is written, with the file name
 * deciding neither. Refused reads and saves are checked for side effects as well, such as opening
 * a pipe or altering an existing file.
 */
#include "EngineSession.h"

#include "gdiplus/Gdiplus.h"
#include "posix/PathText.h"
#include "support/OpenWatch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Gdiplus;
using test_support::TempDir;
using test_support::Wide;

constexpr CLSID kBmpEncoder{0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

class Files : public gdiplus_test::WithEngine {
 protected:
  // Opens the file with a new Bitmap on every call, so no status carries over from an earlier
  // path. The image is freed on return, leaving just the status.
  Status DecodeStatus(const std::filesystem::path& path) {
    const std::unique_ptr<Bitmap> bitmap(new Bitmap(Wide(path).c_str()));
    return bitmap->GetLastStatus();
  }

  // A 3 x 2 opaque 32-bit ARGB bitmap with distinct pixels.
  static std::unique_ptr<Bitmap> MakePicture() {
    std::unique_ptr<Bitmap> bitmap(new Bitmap(3, 2, PixelFormat32bppARGB));
    BitmapData data{};
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
    for (int y = 0; y < 2; ++y) {
      // Steps by Stride and not by 3 * 4 bytes, since the lock decides how far apart the rows are.
      auto* row = static_cast<BYTE*>(data.Scan0) + y * data.Stride;
      for (int x = 0; x < 3; ++x) {
        // The bytes lie in the order blue, green, red, alpha. Pixel (2, 1) gets 10 + 2 = 12, 20 +
        // 1 = 21, 30 + 2 + 1 = 33 and 255, the values a later test looks for.
        row[4 * x + 0] = static_cast<BYTE>(10 + x);
        row[4 * x + 1] = static_cast<BYTE>(20 + y);
        row[4 * x + 2] = static_cast<BYTE>(30 + x + y);
        row[4 * x + 3] = 255;
      }
    }
    EXPECT_EQ(bitmap->UnlockBits(&data), Ok);
    return bitmap;
  }

  TempDir dir_;
};

// A missing file and a missing folder give the same status, and a directory gives its own. Files
// that exist but hold no known format, the empty one included, get as far as the format check and
// fail there.
TEST_F(Files, WhatIsNoImageFileIsRefused) {
  EXPECT_EQ(DecodeStatus(dir_ / "missing.bmp"), FileNotFound);
  EXPECT_EQ(DecodeStatus(dir_ / "missing" / "picture.bmp"), FileNotFound);
  EXPECT_EQ(DecodeStatus(dir_.Path()), AccessDenied);

  test_support::WriteFileBytes(dir_ / "empty.bmp", {});
  EXPECT_EQ(DecodeStatus(dir_ / "empty.bmp"), UnknownImageFormat);
  test_support::WriteFileText(dir_ / "text.png", "not a picture at all");
  EXPECT_EQ(DecodeStatus(dir_ / "text.png"), UnknownImageFormat);
}

// Only a regular file is opened: opening a pipe or a device can have
// effects of its own, so one is refused unopened, also behind a link.
TEST_F(Files, PipesAndDevicesAreRefusedWithoutBeingOpened) {
  // Opening a pipe for reading normally blocks until a writer appears, so an engine that opened
  // this one could hang the test.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.bmp").c_str(), 0600), 0);
  // A relative link target is resolved from the link's own folder, so this leads to the pipe
  // beside it.
  std::filesystem::create_symlink("pipe.bmp", dir_ / "pipe-link.png");
  std::filesystem::create_symlink("/dev/zero", dir_ / "zero.png");
  // Has to exist before the first decode, or an open made by that call would go uncounted.
  test_support::OpenWatch watch(dir_ / "pipe.bmp");
  EXPECT_EQ(DecodeStatus(dir_ / "pipe.bmp"), Win32Error);
  EXPECT_EQ(DecodeStatus(dir_ / "pipe-link.png"), Win32Error);
  EXPECT_EQ(DecodeStatus(dir_ / "zero.png"), Win32Error);
  EXPECT_EQ(watch.Opens(), 0);
}

TEST_F(Files, AFileBeyondTheReadLimitIsRefusedUnread) {
  const std::filesystem::path huge = dir_ / "huge.bmp";
  test_support::WriteFileText(huge, "BM");
  std::filesystem::resize_file(huge, (std::uintmax_t{1} << 30) + 1);  // sparse: no disk used
  EXPECT_EQ(DecodeStatus(huge), OutOfMemory);
}

// The file is named as a PNG but holds a BMP: it decodes as what it holds.
TEST_F(Files, SavedBitmapsDecodeByContentWithTheirPixels) {
  const std::filesystem::path path = dir_ / "picture.png";
  {
    const std::unique_ptr<Bitmap> picture = MakePicture();
    ASSERT_EQ(picture->Save(Wide(path).c_str(), &kBmpEncoder), Ok);
  }
  // Confirms that the file holds a BMP despite its name; otherwise the decode below would say
  // nothing about content winning over the extension.
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');

  const std::unique_ptr<Bitmap> decoded(new Bitmap(Wide(path).c_str()));
  ASSERT_EQ(decoded->GetLastStatus(), Ok);
  EXPECT_EQ(decoded->GetWidth(), 3u);
  EXPECT_EQ(decoded->GetHeight(), 2u);
  BitmapData data{};
  const PixelFormat format = decoded->GetPixelFormat();
  // A 24-bit image is read as 32-bit so that a pixel takes four bytes and the offsets below fit.
  const PixelFormat readAs = format == PixelFormat24bppRGB ? PixelFormat32bppRGB : format;
  ASSERT_EQ(decoded->LockBits(nullptr, ImageLockModeRead, readAs, &data), Ok);
  const auto* pixels = static_cast<const BYTE*>(data.Scan0);
  const BYTE lastPixel[4] = {12, 21, 33, 255};
  // Row 1 starts at Stride and pixel 2 at 2 * 4 = 8 bytes into it, so bytes 8 to 11 are the bottom
  // right pixel.
  EXPECT_EQ(std::vector<BYTE>(pixels + data.Stride + 8, pixels + data.Stride + 12),
            std::vector<BYTE>(lastPixel, lastPixel + 4));
  EXPECT_EQ(decoded->UnlockBits(&data), Ok);
}

// Linux file names are bytes: UTF-8 and bytes that are no UTF-8 at all
// both reach the same file.
TEST_F(Files, NamesThatAreNotAsciiRoundTrip) {
  const std::unique_ptr<Bitmap> picture = MakePicture();
  // The dot after \xfe matters: a hex escape takes in every hex digit that follows, so a "b"
  // directly behind it would become part of the number.
  for (const char* name : {"图片.bmp", "raw\xff\xfe.bmp"}) {
    const std::filesystem::path path = dir_.Path() / name;
    ASSERT_EQ(picture->Save(Wide(path).c_str(), &kBmpEncoder), Ok);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(DecodeStatus(path), Ok);
  }
}

// Tries one kind of refusal after another against the same existing file and reads it back once at
// the end, so a change made by any of them would show.
TEST_F(Files, RefusedSavesLeaveTheFileAlone) {
  const std::filesystem::path path = dir_ / "keep.bmp";
  test_support::WriteFileText(path, "original");
  const std::u16string wide = Wide(path);
  const std::unique_ptr<Bitmap> picture = MakePicture();

  const CLSID unknown{0x12345678, 0, 0, {}};
  EXPECT_EQ(picture->Save(wide.c_str(), &unknown), InvalidParameter);
  EXPECT_EQ(picture->Save(wide.c_str(), nullptr), InvalidParameter);
  EXPECT_EQ(picture->Save(nullptr, &kBmpEncoder), InvalidParameter);
  EncoderParameters parameters{};
  // The id and path are valid here, so asking for one parameter is what draws NotImplemented.
  parameters.Count = 1;
  EXPECT_EQ(picture->Save(wide.c_str(), &kBmpEncoder, &parameters), NotImplemented);

  BitmapData data{};
  ASSERT_EQ(picture->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
  EXPECT_EQ(picture->Save(wide.c_str(), &kBmpEncoder), WrongState);
  // The lock must be released before the next save, which would otherwise be refused for it and
  // never reach the bad folder.
  ASSERT_EQ(picture->UnlockBits(&data), Ok);

  // A file where a folder should be.
  EXPECT_NE(picture->Save(Wide(path / "inner.bmp").c_str(), &kBmpEncoder), Ok);

  EXPECT_EQ(test_support::ReadFileBytes(path), std::vector<unsigned char>({'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'}));
}

// Each encoder class id writes its own format, and the file decodes again
// by its content to a bitmap of the same size.
struct EncoderCase {
  const char* name;
  std::uint32_t clsidFirst;
  // The first bytes the file must have. Lengths differ by format, from two for BMP and JPEG to
  // eight for PNG.
  std::vector<unsigned char> signature;
};

void PrintTo(const EncoderCase& c, std::ostream* os) { *os << c.name; }

// Deriving from Files gives each case the running engine, its own directory and MakePicture.
class SaveByClassId : public Files, public ::testing::WithParamInterface<EncoderCase> {};

TEST_P(SaveByClassId, WritesItsFormatThatDecodesAgain) {
  const EncoderCase& c = GetParam();
  const CLSID clsid{c.clsidFirst, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
  // With no extension in the name, the encoder can be chosen only by class id and the decoder only
  // by content.
  const std::filesystem::path path = dir_ / "picture";
  ASSERT_EQ(MakePicture()->Save(Wide(path).c_str(), &clsid), Ok);

  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), c.signature.size());
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + c.signature.size()), c.signature);
  const std::unique_ptr<Bitmap> decoded(new Bitmap(Wide(path).c_str()));
  ASSERT_EQ(decoded->GetLastStatus(), Ok);
  // Just the size is compared, because JPEG is lossy and need not return the same pixels.
  EXPECT_EQ(decoded->GetWidth(), 3u);
  EXPECT_EQ(decoded->GetHeight(), 2u);
}

// "GIF8" is the part shared by the GIF87a and GIF89a headers, so either version passes.
INSTANTIATE_TEST_SUITE_P(
    Encoders, SaveByClassId,
    ::testing::Values(EncoderCase{"Bmp", 0x557CF400, {'B', 'M'}}, EncoderCase{"Jpeg", 0x557CF401, {0xFF, 0xD8}},
                      EncoderCase{"Gif", 0x557CF402, {'G', 'I', 'F', '8'}},
                      EncoderCase{"Png", 0x557CF406, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}}),
    [](const ::testing::TestParamInfo<EncoderCase>& info) { return std::string(info.param.name); });

}  // namespace
