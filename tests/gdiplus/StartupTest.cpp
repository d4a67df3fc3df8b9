/*
 * Checks how the engine starts, stops and answers through the flat API: nested and repeated
 * start-ups, tokens that end nothing, refused requests, calls made while it is stopped, and
 * handles that outlive it. Start hands out a token, GdiplusShutdown takes it back, and
 * GetEngineStats shows whether the engine runs and how many starts and stops it has counted. That
 * state outlives a single test, so every test that starts the engine also stops it, and counts are
 * compared with a value read earlier in the same test.
 */
#include "gdiplus/EngineStats.h"
#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/GpBitmap.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// A failed start-up is recorded with EXPECT because the fatal ASSERT macros need a function that
// returns void. The caller then runs on with whatever token holds, which is 0 unless the call
// wrote to it.
ULONG_PTR Start() {
  const GdiplusStartupInput input;
  ULONG_PTR token = 0;
  // The null output argument is accepted with the default input; BadStartupRequestsAreRefused
  // shows the same null refused once SuppressBackgroundThread is set.
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  return token;
}

TEST(Startup, NestedStartupsRunUntilTheLastTokenEnds) {
  const EngineStats before = GetEngineStats();
  // A start-up left open by an earlier test would keep the engine running past the second
  // shutdown, so the test ends here in that case.
  ASSERT_FALSE(before.running);

  const ULONG_PTR first = Start();
  const ULONG_PTR second = Start();
  EXPECT_NE(first, 0u);
  // The tokens have to differ, or a shutdown could not tell which start-up it ends.
  EXPECT_NE(first, second);
  GdiplusShutdown(first);
  EXPECT_TRUE(GetEngineStats().running);
  GdiplusShutdown(second);

  const EngineStats after = GetEngineStats();
  EXPECT_FALSE(after.running);
  // Both nested start-ups count, not just the one that set the engine going: with 3 start-ups
  // before, 5 are expected after.
  EXPECT_EQ(after.startups - before.startups, 2);
  EXPECT_EQ(after.shutdowns - before.shutdowns, 2);
}

TEST(Startup, AStoppedEngineStartsAgain) {
  // The argument is evaluated first, so this line is a full start and stop ahead of the second
  // start.
  GdiplusShutdown(Start());
  const ULONG_PTR again = Start();
  EXPECT_TRUE(GetEngineStats().running);
  GdiplusShutdown(again);
  EXPECT_FALSE(GetEngineStats().running);
}

TEST(Startup, UnknownOrRepeatedTokensEndNothing) {
  const ULONG_PTR token = Start();
  // Read after Start, so that only the four shutdown calls below can change it.
  const int shutdowns = GetEngineStats().shutdowns;
  GdiplusShutdown(token + 1000);
  GdiplusShutdown(0);
  EXPECT_TRUE(GetEngineStats().running);
  GdiplusShutdown(token);
  // The call above used the token up, so this repeat must not count: of the four shutdown calls,
  // one raises the count.
  GdiplusShutdown(token);
  EXPECT_FALSE(GetEngineStats().running);
  EXPECT_EQ(GetEngineStats().shutdowns, shutdowns + 1);
}

TEST(Startup, BadStartupRequestsAreRefused) {
  const int startups = GetEngineStats().startups;
  ULONG_PTR token = 0;
  GdiplusStartupInput input;
  EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
  EXPECT_EQ(GdiplusStartup(&token, nullptr, nullptr), InvalidParameter);
  input.GdiplusVersion = 7;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
  // Back to an accepted version, so that the next refusal comes from the suppressed background
  // thread combined with a null output argument.
  input.GdiplusVersion = 1;
  input.SuppressBackgroundThread = TRUE;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), InvalidParameter);
  // A refused request is not counted as a start-up and leaves nothing to shut down.
  EXPECT_EQ(GetEngineStats().startups, startups);
  EXPECT_FALSE(GetEngineStats().running);
}

// Every call answers GdiplusNotInitialized while the engine is stopped,
// before it looks at its arguments.
struct StoppedCall {
  // Also becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  std::string name;
  // Runs in the test body, not when the list is built, and holds the variables its call writes to
  // as locals.
  std::function<Status()> call;
};

// GoogleTest finds this through argument-dependent lookup and prints the name of a failing case
// instead of the object's raw bytes.
void PrintTo(const StoppedCall& c, std::ostream* os) { *os << c.name; }

class CallsBeforeStartup : public ::testing::TestWithParam<StoppedCall> {};

TEST_P(CallsBeforeStartup, AnswerNotInitialized) {
  // A running engine would go on to judge the arguments, so the expected status only makes sense
  // while it is stopped.
  ASSERT_FALSE(GetEngineStats().running);
  EXPECT_EQ(GetParam().call(), GdiplusNotInitialized);
}

GpBitmap* const kNoBitmap = nullptr;
GpImage* const kNoImage = nullptr;

INSTANTIATE_TEST_SUITE_P(Stopped, CallsBeforeStartup,
                         ::testing::Values(StoppedCall{"CreateFromScan0",
                                                       [] {
                                                         GpBitmap* bitmap = nullptr;
                                                         // Stride 0 with a null pixel buffer is a valid
                                                         // request: the last test creates a bitmap that way
                                                         // once the engine runs, so the refusal here comes
                                                         // from the stopped engine.
                                                         return GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB,
                                                                                          nullptr, &bitmap);
                                                       }},
                                           StoppedCall{"CreateFromFile",
                                                       [] {
                                                         GpBitmap* bitmap = nullptr;
                                                         return GdipCreateBitmapFromFile(u"/nonexistent.bmp", &bitmap);
                                                       }},
                                           StoppedCall{"Dispose", [] { return GdipDisposeImage(kNoImage); }},
                                           StoppedCall{"PixelFormat",
                                                       [] {
                                                         PixelFormat format = 0;
                                                         return GdipGetImagePixelFormat(kNoImage, &format);
                                                       }},
                                           StoppedCall{"Width",
                                                       [] {
                                                         UINT width = 0;
                                                         return GdipGetImageWidth(kNoImage, &width);
                                                       }},
                                           StoppedCall{"Height",
                                                       [] {
                                                         UINT height = 0;
                                                         return GdipGetImageHeight(kNoImage, &height);
                                                       }},
                                           StoppedCall{"Lock",
                                                       [] {
                                                         BitmapData data{};
                                                         return GdipBitmapLockBits(kNoBitmap, nullptr,
                                                                                   ImageLockModeRead,
                                                                                   PixelFormat32bppARGB, &data);
                                                       }},
                                           StoppedCall{"Unlock",
                                                       [] {
                                                         BitmapData data{};
                                                         return GdipBitmapUnlockBits(kNoBitmap, &data);
                                                       }},
                                           StoppedCall{"PaletteSize",
                                                       [] {
                                                         INT size = 0;
                                                         return GdipGetImagePaletteSize(kNoImage, &size);
                                                       }},
                                           StoppedCall{"GetPalette",
                                                       [] {
                                                         ColorPalette palette{};
                                                         return GdipGetImagePalette(kNoImage, &palette, sizeof palette);
                                                       }},
                                           StoppedCall{"SetPalette",
                                                       [] {
                                                         const ColorPalette palette{};
                                                         return GdipSetImagePalette(kNoImage, &palette);
                                                       }},
                                           StoppedCall{"EncodersSize",
                                                       [] {
                                                         UINT count = 0;
                                                         UINT size = 0;
                                                         return GdipGetImageEncodersSize(&count, &size);
                                                       }},
                                           StoppedCall{"Encoders",
                                                       [] {
                                                         ImageCodecInfo info[4]{};
                                                         // The second argument is the byte size of all four
                                                         // entries, in step with the count of 4.
                                                         return GdipGetImageEncoders(4, sizeof info, info);
                                                       }},
                                           StoppedCall{"Save",
                                                       [] {
                                                         const CLSID clsid{};
                                                         return GdipSaveImageToFile(kNoImage, u"/tmp/x.bmp", &clsid,
                                                                                    nullptr);
                                                       }}),
                         [](const ::testing::TestParamInfo<StoppedCall>& info) { return info.param.name; });

// Images still alive when the last start-up ends go with the engine; their
// handles are refused afterwards, also once the engine runs again.
TEST(Startup, ShutdownFreesImagesAndRefusesTheirHandles) {
  const ULONG_PTR token = Start();
  GpBitmap* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(8, 8, 0, PixelFormat24bppRGB, nullptr, &bitmap), Ok);
  // The conversion to the base type is made while the bitmap is alive; after the shutdown the
  // pointer serves only as a handle value.
  GpImage* const image = bitmap;
  BitmapData data{};
  // This lock is never released, so the shutdown meets a bitmap that is still locked, and in a
  // pixel format other than its own.
  ASSERT_EQ(GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat32bppRGB, &data), Ok);
  GdiplusShutdown(token);

  EXPECT_EQ(GdipDisposeImage(image), GdiplusNotInitialized);
  const ULONG_PTR again = Start();
  UINT width = 0;
  // With the engine running again, the answer depends on the handle itself. It belongs to the
  // earlier run, so it has to be refused without reading the freed image behind it.
  EXPECT_EQ(GdipGetImageWidth(image, &width), InvalidParameter);
  EXPECT_EQ(GdipDisposeImage(image), InvalidParameter);
  GdiplusShutdown(again);
}

}  // namespace
