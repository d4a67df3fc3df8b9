/*
 * Drives bitmaps through the flat API: creating, querying, locking and disposing of them, and the
 * limits on creation. Each call answers with a status, and a successful creation hands out a
 * pointer that the test must give back with GdipDisposeImage. A table of bad sizes, strides and
 * formats runs through one parameterised test, while the caps themselves are probed from both
 * sides. The engine runs throughout every test because the fixtures derive from WithEngine.
 */
#include "EngineSession.h"

#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/GpBitmap.h"
#include "support/LoweredLimits.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cstring>

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;
using gdiplus_test::WithEngine;

class Bitmaps : public WithEngine {};

TEST_F(Bitmaps, ANewBitmapDescribesItselfAndIsZeroed) {
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(5, 3, 0, PixelFormat24bppRGB, nullptr, &bitmap), Ok);
  UINT width = 0;
  UINT height = 0;
  PixelFormat format = 0;
  EXPECT_EQ(GdipGetImageWidth(bitmap, &width), Ok);
  EXPECT_EQ(GdipGetImageHeight(bitmap, &height), Ok);
  EXPECT_EQ(GdipGetImagePixelFormat(bitmap, &format), Ok);
  EXPECT_EQ(width, 5u);
  EXPECT_EQ(height, 3u);
  EXPECT_EQ(format, PixelFormat24bppRGB);

  BitmapData data{};
  ASSERT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data), Ok);
  EXPECT_EQ(data.Stride, 16);  // 15 bytes of pixels padded to 4
  const auto* bytes = static_cast<const BYTE*>(data.Scan0);
  for (int i = 0; i < data.Stride * 3; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &data), Ok);
  EXPECT_EQ(GdipDisposeImage(bitmap), Ok);
}

// Large pixel blocks are kept when freed and handed to the next bitmap that
// fits; that bitmap must still start zeroed, not with the old pixels.
TEST_F(Bitmaps, ABitmapInTheBlockOfADisposedOneIsZeroed) {
  const auto lockedPixels = [](GpBitmap* bitmap, ImageLockMode mode, BitmapData& data) {
    EXPECT_EQ(GdipBitmapLockBits(bitmap, nullptr, mode, PixelFormat32bppARGB, &data), Ok);
    return static_cast<BYTE*>(data.Scan0);
  };
  GpBitmap* first = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(1024, 1024, 0, PixelFormat32bppARGB, nullptr, &first), Ok);
  BitmapData data{};
  BYTE* firstPixels = lockedPixels(first, ImageLockModeWrite, data);
  // A row of 1024 * 4 = 4096 bytes is already a multiple of 4, so the rows lie without padding and
  // one memset covers them all.
  std::memset(firstPixels, 0xAB, std::size_t{1024} * 1024 * 4);
  EXPECT_EQ(GdipBitmapUnlockBits(first, &data), Ok);
  EXPECT_EQ(GdipDisposeImage(first), Ok);

  GpBitmap* second = nullptr;
  // Needs 4,000,000 bytes where the first bitmap had 4,194,304, so the freed block is large enough
  // to serve again.
  ASSERT_EQ(GdipCreateBitmapFromScan0(1000, 1000, 0, PixelFormat32bppARGB, nullptr, &second), Ok);
  const BYTE* pixels = lockedPixels(second, ImageLockModeRead, data);
  // Equal addresses show that the block really was reused. Without this check the zero test below
  // could pass on fresh memory and prove nothing.
  EXPECT_EQ(pixels, firstPixels) << "the freed block was not reused";
  for (std::size_t i = 0; i < std::size_t{1000} * 1000 * 4; ++i) ASSERT_EQ(pixels[i], 0) << i;
  EXPECT_EQ(GdipBitmapUnlockBits(second, &data), Ok);
  EXPECT_EQ(GdipDisposeImage(second), Ok);
}

// One refused creation. The name labels the test case, and the stride is 0 except where a stride
// is itself the fault.
struct BadCreation {
  const char* name;
  INT width;
  INT height;
  INT stride;
  PixelFormat format;
  Status expected;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const BadCreation& c, std::ostream* os) { *os << c.name; }

class BitmapCreationLimits : public WithEngine, public ::testing::WithParamInterface<BadCreation> {};

TEST_P(BitmapCreationLimits, FailWithAStatusAndNoBitmap) {
  const BadCreation& bad = GetParam();
  // Starts as a non-null pointer, so the null check below passes only if the failing call wrote to
  // it.
  GpBitmap* bitmap = reinterpret_cast<GpBitmap*>(&bitmap);  // must be cleared
  EXPECT_EQ(GdipCreateBitmapFromScan0(bad.width, bad.height, bad.stride, bad.format, nullptr, &bitmap), bad.expected);
  EXPECT_EQ(bitmap, nullptr);
}

// Malformed arguments give InvalidParameter, while well-formed sizes that are too big give
// OutOfMemory. The last two cases part the two caps: 65535 x 65535 has sides of allowed length but
// 4,294,836,225 pixels, and 65536 x 1 has few pixels but a side one too long.
INSTANTIATE_TEST_SUITE_P(
    Limits, BitmapCreationLimits,
    ::testing::Values(BadCreation{"ZeroWidth", 0, 10, 0, PixelFormat32bppARGB, InvalidParameter},
                      BadCreation{"NegativeHeight", 10, -1, 0, PixelFormat32bppARGB, InvalidParameter},
                      BadCreation{"MinimumWidth", INT_MIN, 10, 0, PixelFormat8bppIndexed, InvalidParameter},
                      BadCreation{"UnknownFormat", 10, 10, 0, 0x12345, InvalidParameter},
                      BadCreation{"DontCareFormat", 10, 10, 0, PixelFormatDontCare, InvalidParameter},
                      BadCreation{"StrideWithoutBuffer", 10, 10, 40, PixelFormat32bppARGB, InvalidParameter},
                      // 65536 x 65536 at 4 bytes would wrap a 32-bit byte count to 0.
                      BadCreation{"ByteCountWraps", 65536, 65536, 0, PixelFormat32bppARGB, OutOfMemory},
                      BadCreation{"MaximumSides", INT_MAX, INT_MAX, 0, PixelFormat64bppARGB, OutOfMemory},
                      BadCreation{"BeyondPixelCap", 65535, 65535, 0, PixelFormat1bppIndexed, OutOfMemory},
                      BadCreation{"BeyondSideCap", 65536, 1, 0, PixelFormat8bppIndexed, OutOfMemory}),
    [](const ::testing::TestParamInfo<BadCreation>& info) { return std::string(info.param.name); });

// The longest side, and close to the pixel cap, in the smallest format.
TEST_F(Bitmaps, TheLargestAllowedBitmapIsCreated) {
  GpBitmap* bitmap = nullptr;
  // 65535 * 4096 = 268,431,360 pixels, which is 4096 short of 2^28. At one bit a pixel the block
  // stays near 32 MiB.
  ASSERT_EQ(GdipCreateBitmapFromScan0(65535, 4096, 0, PixelFormat1bppIndexed, nullptr, &bitmap), Ok);
  EXPECT_EQ(GdipDisposeImage(bitmap), Ok);
}

TEST_F(Bitmaps, ALoweredCapRefusesWhatTheDefaultAllows) {
  GpBitmap* bitmap = nullptr;
  {
    // The lowered cap holds until the end of this block. 10 x 11 = 110 pixels is over 100, while
    // 10 x 10 meets it exactly and is allowed, so the cap is inclusive.
    const test_support::ScopedEngineLimits limits(test_support::WithMaxPixels(100));
    EXPECT_EQ(GdipCreateBitmapFromScan0(10, 11, 0, PixelFormat32bppARGB, nullptr, &bitmap), OutOfMemory);
    ASSERT_EQ(GdipCreateBitmapFromScan0(10, 10, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
    EXPECT_EQ(GdipDisposeImage(bitmap), Ok);
  }
  // The size refused above is accepted once the scoped limits are gone.
  ASSERT_EQ(GdipCreateBitmapFromScan0(10, 11, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  EXPECT_EQ(GdipDisposeImage(bitmap), Ok);
}

TEST_F(Bitmaps, CallerBuffersAreNotWrapped) {
  // Four rows of 16 bytes fill the 64 exactly, so stride and size are consistent and the refusal
  // is due to the buffer alone.
  BYTE pixels[64] = {};
  GpBitmap* bitmap = nullptr;
  EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 16, PixelFormat32bppARGB, pixels, &bitmap), NotImplemented);
  EXPECT_EQ(bitmap, nullptr);
}

TEST_F(Bitmaps, NullAndForeignPointersAreRefused) {
  EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, nullptr), InvalidParameter);

  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  // The bitmap is valid in these three calls, so only the null output can be what is refused.
  EXPECT_EQ(GdipGetImageWidth(bitmap, nullptr), InvalidParameter);
  EXPECT_EQ(GdipGetImageHeight(bitmap, nullptr), InvalidParameter);
  EXPECT_EQ(GdipGetImagePixelFormat(bitmap, nullptr), InvalidParameter);

  UINT width = 0;
  EXPECT_EQ(GdipGetImageWidth(nullptr, &width), InvalidParameter);
  // The address of a plain int stands for a pointer that the library never handed out; it must
  // yield a status, not be used as an image.
  int notAnImage = 0;
  EXPECT_EQ(GdipGetImageWidth(reinterpret_cast<GpImage*>(&notAnImage), &width), InvalidParameter);
  EXPECT_EQ(GdipDisposeImage(nullptr), InvalidParameter);

  // Keeps the address past the first disposal so that the same value can be passed in again.
  GpImage* const image = bitmap;
  EXPECT_EQ(GdipDisposeImage(image), Ok);
  EXPECT_EQ(GdipDisposeImage(image), InvalidParameter);  // already gone
}

}  // namespace
