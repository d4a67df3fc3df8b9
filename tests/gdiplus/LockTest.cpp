/*
 * Locks bitmaps through the flat API and checks which memory, stride and bytes come back, and
 * which requests are refused. A lock in the bitmap's own format gives direct access to its pixels,
 * while a read of 24-bit RGB as 32-bit RGB gives widened pixels with a fourth byte of 255. The
 * tests share one order of calls: create, lock, use Scan0 and Stride, unlock with the same record,
 * dispose. A bitmap holds one lock at a time, so a test that omits an unlock makes the next lock
 * fail with WrongState. Parameterised tables cover the formats and the refused combinations, and
 * the remaining tests cover rectangles, lock state and disposal under a lock.
 */
#include "EngineSession.h"

#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/GpBitmap.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;
using gdiplus_test::WithEngine;

// A bitmap made and disposed for one test.
class TestBitmap {
 public:
  // With a stride of 0 and no pixel pointer, the bitmap gets memory of its own. The check is an
  // EXPECT since a constructor cannot use a fatal assertion, so a failed creation shows up again
  // in the calls that follow.
  TestBitmap(INT width, INT height, PixelFormat format) {
    EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap_), Ok);
  }
  ~TestBitmap() {
    // The pointer is still null if the creation failed without setting it, and there is then
    // nothing to dispose.
    if (bitmap_ != nullptr) GdipDisposeImage(bitmap_);
  }
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;
  GpBitmap* Get() const { return bitmap_; }

 private:
  GpBitmap* bitmap_ = nullptr;
};

// Differs from row to row and from byte to byte, so a wrong stride or a shifted row is noticed:
// byte 3 of row 2 is 62 + 21 + 1 = 84. The longest row here has 24 bytes, which makes the highest
// value 62 + 161 + 1 = 224, so nothing wraps. The 1 added keeps the first byte apart from zeroed
// memory.
BYTE PatternByte(int y, int i) { return static_cast<BYTE>(y * 31 + i * 7 + 1); }

// Writes a pattern through a write lock, then reads it back through a read
// lock: what was written is there, with rows at the lock's stride.
struct FormatCase {
  const char* name;
  PixelFormat format;
  INT width;
  INT expectedStride;
};

// Lets googletest print the case by name rather than as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class OwnFormatLocks : public WithEngine, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OwnFormatLocks, WrittenPixelsReadBack) {
  const FormatCase& c = GetParam();
  constexpr INT kHeight = 3;
  TestBitmap bitmap(c.width, kHeight, c.format);
  // Bytes of a row that hold pixels, with a partial byte rounded up: 33 pixels of 1 bit give (33 +
  // 7) / 8 = 5. The stride is that number rounded up to a multiple of 4, here 8. Only these bytes
  // are written and compared, so padding is left out of the test.
  const int rowBytes = static_cast<int>((static_cast<std::int64_t>(c.width) * GetPixelFormatSize(c.format) + 7) / 8);

  BitmapData written{};
  ASSERT_EQ(GdipBitmapLockBits(bitmap.Get(), nullptr, ImageLockModeWrite, c.format, &written), Ok);
  EXPECT_EQ(written.Width, static_cast<UINT>(c.width));
  EXPECT_EQ(written.Height, static_cast<UINT>(kHeight));
  EXPECT_EQ(written.PixelFormat, c.format);
  // The loops below step by the stride that the lock reports, so this checks the reported value
  // against the table before it is relied on.
  EXPECT_EQ(written.Stride, c.expectedStride);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = static_cast<BYTE*>(written.Scan0) + y * written.Stride;
    for (int i = 0; i < rowBytes; ++i) row[i] = PatternByte(y, i);
  }
  ASSERT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &written), Ok);

  BitmapData read{};
  ASSERT_EQ(GdipBitmapLockBits(bitmap.Get(), nullptr, ImageLockModeRead, c.format, &read), Ok);
  // Only the address from the first lock is compared. Its memory is not read through the old
  // record, since that lock has ended.
  EXPECT_EQ(read.Scan0, written.Scan0);  // the bitmap's own memory, not a copy
  for (int y = 0; y < kHeight; ++y) {
    const auto* row = static_cast<const BYTE*>(read.Scan0) + y * read.Stride;
    for (int i = 0; i < rowBytes; ++i) ASSERT_EQ(row[i], PatternByte(y, i)) << "row " << y << " byte " << i;
  }
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &read), Ok);
}

// Most widths leave a row that needs padding: 5 pixels of 24 bits take 15 bytes and a stride of
// 16, and 3 of 48 bits take 18 and 20. Others fit exactly, such as 2 pixels of 16 bits in 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    Formats, OwnFormatLocks,
    ::testing::Values(
        FormatCase{"Indexed1", PixelFormat1bppIndexed, 33, 8}, FormatCase{"Indexed4", PixelFormat4bppIndexed, 9, 8},
        FormatCase{"Indexed8", PixelFormat8bppIndexed, 5, 8}, FormatCase{"Gray16", PixelFormat16bppGrayScale, 3, 8},
        FormatCase{"Rgb555", PixelFormat16bppRGB555, 3, 8}, FormatCase{"Rgb565", PixelFormat16bppRGB565, 2, 4},
        FormatCase{"Argb1555", PixelFormat16bppARGB1555, 3, 8}, FormatCase{"Rgb24", PixelFormat24bppRGB, 5, 16},
        FormatCase{"Rgb32", PixelFormat32bppRGB, 3, 12}, FormatCase{"Argb32", PixelFormat32bppARGB, 3, 12},
        FormatCase{"Pargb32", PixelFormat32bppPARGB, 3, 12}, FormatCase{"Rgb48", PixelFormat48bppRGB, 3, 20},
        FormatCase{"Argb64", PixelFormat64bppARGB, 3, 24}, FormatCase{"Pargb64", PixelFormat64bppPARGB, 1, 8}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

class Locks : public WithEngine {};

// Fills a 24-bit bitmap with distinct blue, green and red bytes per pixel.
void Fill24(GpBitmap* bitmap, INT width, INT height) {
  BitmapData data{};
  ASSERT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeWrite, PixelFormat24bppRGB, &data), Ok);
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<BYTE*>(data.Scan0) + y * data.Stride;
    for (int x = 0; x < width; ++x) {
      // Each channel has its own range, so swapped channels are noticed as well as misplaced
      // pixels: pixel (4, 2) becomes blue 24, green 124, red 196. The sizes used here keep every
      // value within a byte.
      row[3 * x + 0] = static_cast<BYTE>(10 * y + x);        // blue
      row[3 * x + 1] = static_cast<BYTE>(100 + 10 * y + x);  // green
      row[3 * x + 2] = static_cast<BYTE>(200 - x);           // red
    }
    // Padding that must not leak into the widened pixels.
    for (int i = 3 * width; i < data.Stride; ++i) row[i] = 0x77;
  }
  ASSERT_EQ(GdipBitmapUnlockBits(bitmap, &data), Ok);
}

// The widths vary the padding of the source rows. They take 3, 9, 12 and 21 bytes and are padded
// by 1, 3, 0 and 3, so a conversion that ran on through the padding would pick up 0x77 bytes.
TEST_F(Locks, Rgb24ReadsAsRgb32WithOpaqueFourthBytes) {
  for (const INT width : {1, 3, 4, 7}) {
    SCOPED_TRACE(width);
    constexpr INT kHeight = 3;
    TestBitmap bitmap(width, kHeight, PixelFormat24bppRGB);
    Fill24(bitmap.Get(), width, kHeight);

    BitmapData data{};
    ASSERT_EQ(GdipBitmapLockBits(bitmap.Get(), nullptr, ImageLockModeRead, PixelFormat32bppRGB, &data), Ok);
    EXPECT_EQ(data.PixelFormat, PixelFormat32bppRGB);
    EXPECT_EQ(data.Width, static_cast<UINT>(width));
    EXPECT_EQ(data.Height, static_cast<UINT>(kHeight));
    // Fatal, because the reads below rely on it. Four bytes per pixel are already a multiple of 4,
    // so widened rows have no padding.
    ASSERT_EQ(data.Stride, width * 4);
    for (int y = 0; y < kHeight; ++y) {
      const auto* row = static_cast<const BYTE*>(data.Scan0) + y * data.Stride;
      for (int x = 0; x < width; ++x) {
        // The first three bytes repeat the formula of Fill24 and have to change with it. The
        // fourth has no source in 24-bit pixels and must read as 255.
        const BYTE expected[4] = {static_cast<BYTE>(10 * y + x), static_cast<BYTE>(100 + 10 * y + x),
                                  static_cast<BYTE>(200 - x), 255};
        ASSERT_EQ(std::memcmp(row + 4 * x, expected, 4), 0) << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &data), Ok);
  }
}

TEST_F(Locks, ARectangleLocksItsOwnPart) {
  constexpr INT kWidth = 6;
  constexpr INT kHeight = 4;
  TestBitmap bitmap(kWidth, kHeight, PixelFormat24bppRGB);
  Fill24(bitmap.Get(), kWidth, kHeight);
  // Position first, then size: columns 2 to 4 and rows 1 to 2. Neither starts at 0, so a lock that
  // ignored the offset would return other bytes.
  const GpRect rect{2, 1, 3, 2};

  BitmapData direct{};
  ASSERT_EQ(GdipBitmapLockBits(bitmap.Get(), &rect, ImageLockModeRead, PixelFormat24bppRGB, &direct), Ok);
  EXPECT_EQ(direct.Width, 3u);
  EXPECT_EQ(direct.Height, 2u);
  EXPECT_EQ(static_cast<const BYTE*>(direct.Scan0)[0], 10 * 1 + 2);              // blue of pixel (2, 1)
  // Goes down one row by the reported stride, since the rows of a direct lock need not lie 3 * 3
  // bytes apart.
  EXPECT_EQ(static_cast<const BYTE*>(direct.Scan0)[direct.Stride], 10 * 2 + 2);  // blue of pixel (2, 2)
  ASSERT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &direct), Ok);

  BitmapData widened{};
  ASSERT_EQ(GdipBitmapLockBits(bitmap.Get(), &rect, ImageLockModeRead, PixelFormat32bppRGB, &widened), Ok);
  // Three pixels of 4 bytes: the widened stride follows the rectangle's width, not the 6 pixels of
  // the bitmap, which would give 24.
  EXPECT_EQ(widened.Stride, 12);
  const auto* pixels = static_cast<const BYTE*>(widened.Scan0);
  EXPECT_EQ(pixels[0], 10 * 1 + 2);
  // The index adds 12 for the second row (y = 2), 8 for the third pixel (x = 4) and 2 for red,
  // whose value is 200 - 4 = 196.
  EXPECT_EQ(pixels[12 + 8 + 2], 200 - 4);  // red of pixel (4, 2)
  EXPECT_EQ(pixels[12 + 8 + 3], 255);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &widened), Ok);
}

TEST_F(Locks, RectanglesOutsideTheImageAreRefused) {
  TestBitmap bitmap(4, 4, PixelFormat8bppIndexed);
  BitmapData data{};
  // Each rectangle breaks one bound of the 4 x 4 image: a negative start, too wide, 3 + 2 = 5 past
  // the right edge, zero width, negative height. In the last, 2 + INT32_MAX does not fit a 32-bit
  // integer, so a check that added in that type could let it through.
  for (const GpRect rect : {GpRect{-1, 0, 2, 2}, GpRect{0, 0, 5, 1}, GpRect{3, 3, 2, 1}, GpRect{0, 0, 0, 1},
                            GpRect{1, 1, 4, -1}, GpRect{2, 0, INT32_MAX, 1}}) {
    EXPECT_EQ(GdipBitmapLockBits(bitmap.Get(), &rect, ImageLockModeRead, PixelFormat8bppIndexed, &data),
              InvalidParameter)
        << rect.X << "," << rect.Y << " " << rect.Width << "x" << rect.Height;
  }
  // A 4-bit row that would start in the middle of a byte.
  TestBitmap nibbles(4, 4, PixelFormat4bppIndexed);
  // Pixel 1 starts at bit 4 of its byte, which Scan0, a byte address, cannot express. The
  // rectangle lies inside the image, so the answer is NotImplemented rather than InvalidParameter.
  const GpRect odd{1, 0, 2, 1};
  EXPECT_EQ(GdipBitmapLockBits(nibbles.Get(), &odd, ImageLockModeRead, PixelFormat4bppIndexed, &data), NotImplemented);
}

// The first lock is the converting one. While it lasts, both the bitmap's own format and the very
// same request are refused, so the state belongs to the bitmap and not to a format.
TEST_F(Locks, ASecondLockFailsUntilTheFirstEnds) {
  TestBitmap bitmap(4, 4, PixelFormat24bppRGB);
  BitmapData first{};
  ASSERT_EQ(GdipBitmapLockBits(bitmap.Get(), nullptr, ImageLockModeRead, PixelFormat32bppRGB, &first), Ok);
  BitmapData second{};
  EXPECT_EQ(GdipBitmapLockBits(bitmap.Get(), nullptr, ImageLockModeRead, PixelFormat24bppRGB, &second), WrongState);
  EXPECT_EQ(GdipBitmapLockBits(bitmap.Get(), nullptr, ImageLockModeRead, PixelFormat32bppRGB, &second), WrongState);
  ASSERT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &first), Ok);
  // The format refused a moment ago now works, which shows that the refused calls left no state
  // behind.
  EXPECT_EQ(GdipBitmapLockBits(bitmap.Get(), nullptr, ImageLockModeRead, PixelFormat24bppRGB, &second), Ok);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &second), Ok);
}

TEST_F(Locks, UnlockNeedsTheLocksOwnRecord) {
  TestBitmap bitmap(4, 4, PixelFormat32bppARGB);
  BitmapData data{};
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &data), WrongState);  // nothing locked
  ASSERT_EQ(GdipBitmapLockBits(bitmap.Get(), nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
  BitmapData other = data;
  // The record no longer names the locked memory, so it is not accepted as the lock's own. Both
  // refused unlocks leave the lock in place, which is why the unlock with the true record still
  // succeeds.
  other.Scan0 = nullptr;
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &other), InvalidParameter);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap.Get(), nullptr), InvalidParameter);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &data), Ok);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &data), WrongState);
}

// The engine offers one conversion, the read of 24-bit RGB as 32-bit RGB;
// everything else is refused rather than guessed.
struct RefusedLock {
  // A bitmap's format, the lock asked of it and the status it must answer. The flags are a plain
  // UINT so that a case can hold no mode at all or bits that are not a mode.
  const char* name;
  PixelFormat bitmapFormat;
  UINT flags;
  PixelFormat lockFormat;
  Status expected;
};

void PrintTo(const RefusedLock& c, std::ostream* os) { *os << c.name; }

class RefusedLocks : public WithEngine, public ::testing::WithParamInterface<RefusedLock> {};

TEST_P(RefusedLocks, FailWithAStatusAndLeaveTheBitmapUnlocked) {
  const RefusedLock& c = GetParam();
  TestBitmap bitmap(4, 4, c.bitmapFormat);
  BitmapData data{};
  EXPECT_EQ(GdipBitmapLockBits(bitmap.Get(), nullptr, c.flags, c.lockFormat, &data), c.expected);
  // Tells whether the refusal left the bitmap locked: if it had, this lock in the bitmap's own
  // format would answer WrongState.
  EXPECT_EQ(GdipBitmapLockBits(bitmap.Get(), nullptr, ImageLockModeRead, c.bitmapFormat, &data), Ok);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap.Get(), &data), Ok);
}

constexpr UINT kRead = ImageLockModeRead;
constexpr UINT kWrite = ImageLockModeWrite;
constexpr UINT kReadWrite = ImageLockModeRead | ImageLockModeWrite;

// The statuses fall into two groups. NotImplemented answers requests that are well formed but not
// offered, such as writing through a converting lock or using the caller's buffer;
// InvalidParameter answers a format or flags that mean nothing to the engine. A new conversion
// would move its case out of this table.
INSTANTIATE_TEST_SUITE_P(
    Conversions, RefusedLocks,
    ::testing::Values(
        RefusedLock{"WriteRgb24AsRgb32", PixelFormat24bppRGB, kWrite, PixelFormat32bppRGB, NotImplemented},
        RefusedLock{"ReadWriteRgb24AsRgb32", PixelFormat24bppRGB, kReadWrite, PixelFormat32bppRGB, NotImplemented},
        RefusedLock{"Rgb24AsArgb32", PixelFormat24bppRGB, kRead, PixelFormat32bppARGB, NotImplemented},
        RefusedLock{"Rgb32AsArgb32", PixelFormat32bppRGB, kRead, PixelFormat32bppARGB, NotImplemented},
        RefusedLock{"Indexed4AsIndexed8", PixelFormat4bppIndexed, kRead, PixelFormat8bppIndexed, NotImplemented},
        RefusedLock{"Argb32AsRgb24", PixelFormat32bppARGB, kRead, PixelFormat24bppRGB, NotImplemented},
        RefusedLock{"UnknownFormat", PixelFormat32bppARGB, kRead, 0x7777, InvalidParameter},
        RefusedLock{"NoMode", PixelFormat32bppARGB, 0, PixelFormat32bppARGB, InvalidParameter},
        RefusedLock{"UnknownModeBits", PixelFormat32bppARGB, kRead | 0x100, PixelFormat32bppARGB, InvalidParameter},
        RefusedLock{"UserBuffer", PixelFormat32bppARGB, kRead | ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                    NotImplemented}),
    [](const ::testing::TestParamInfo<RefusedLock>& info) { return std::string(info.param.name); });

TEST_F(Locks, ALockedBitmapCanStillBeDisposed) {
  // A raw pointer instead of TestBitmap, whose destructor would dispose of the bitmap a second
  // time.
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(16, 16, 0, PixelFormat24bppRGB, nullptr, &bitmap), Ok);
  BitmapData data{};
  // The converting read is chosen because its widened pixels cannot lie in the bitmap's own 24-bit
  // rows, so there is a separate buffer to release.
  ASSERT_EQ(GdipBitmapLockBits(bitmap, nullptr, kRead, PixelFormat32bppRGB, &data), Ok);
  EXPECT_EQ(GdipDisposeImage(bitmap), Ok);  // the lock's buffer goes with it
}

}  // namespace
