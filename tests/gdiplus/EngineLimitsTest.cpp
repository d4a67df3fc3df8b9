// The engine keeps to the limits of its latest start-up still alive: every
// limit that refuses a file reaches its decoder through the codec table,
// and when that start-up ends the engine keeps to the limits before it.
#include "EngineSession.h"

#include "gdiplus/Gdiplus.h"
#include "support/LoweredLimits.h"
#include "support/SourceTree.h"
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

// One limit and a file that breaks it. The function lowers a single field of a default
// EngineLimits, so no other limit is changed and the refusal can be laid to that one.
struct LimitCase {
  const char* name;
  std::function<void(EngineLimits&)> lower;
  const char* file;
  Status status;
  std::string_view reason;
};
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class LoweredLimit : public gdiplus_test::WithEngine, public testing::WithParamInterface<LimitCase> {};

// Opens the same file twice, first under the lowered limit and then after it has ended. The second
// decode shows that the file itself is good and that the limit did not outlast its scope.
TEST_P(LoweredLimit, RefusesWhileItsStartUpLivesAndNotAfter) {
  const std::u16string path = Wide(test_support::SourceTreePath(GetParam().file));
  {
    EngineLimits limits;
    GetParam().lower(limits);
    const test_support::ScopedEngineLimits lowered(limits);
    std::u16string reason;
    const std::unique_ptr<Bitmap> refused(new Bitmap(path.c_str(), reason));
    EXPECT_EQ(refused->GetLastStatus(), GetParam().status);
    // Widens the expected text character by character, which is right only because the reasons are
    // plain ASCII.
    EXPECT_EQ(reason, std::u16string(GetParam().reason.begin(), GetParam().reason.end()));
  }
  std::u16string reason;
  const std::unique_ptr<Bitmap> decoded(new Bitmap(path.c_str(), reason));
  EXPECT_EQ(decoded->GetLastStatus(), Ok);
  EXPECT_EQ(reason, u"");
}

// Each reason quotes the default limit even though a lowered one was hit: a cap of 3 frames still
// reports "more than 65535 frames". Too many scans give UnknownImageFormat, where the other four
// give OutOfMemory. The pixel cap is 32 * 31 = 992, so its file must hold more than that.
INSTANTIATE_TEST_SUITE_P(
    Limits, LoweredLimit,
    testing::Values(LimitCase{"FileBytes", [](EngineLimits& limits) { limits.maxFileBytes = 111; },
                              "tests/data/pngsuite/basn3p01.png", OutOfMemory, "file over 1 GiB"},
                    LimitCase{"Side", [](EngineLimits& limits) { limits.maxSide = 31; },
                              "tests/data/pngsuite/basn3p01.png", OutOfMemory, "more than 65535 pixels a side"},
                    LimitCase{"Pixels", [](EngineLimits& limits) { limits.maxPixels = 32 * 31; },
                              "tests/codecs/jpeg/data/progressive.jpg", OutOfMemory, "more than 2^28 pixels"},
                    LimitCase{"Frames", [](EngineLimits& limits) { limits.maxFrames = 3; }, "tests/data/gif/full.gif",
                              OutOfMemory, "more than 65535 frames"},
                    LimitCase{"JpegScans", [](EngineLimits& limits) { limits.maxJpegScans = 1; },
                              "tests/codecs/jpeg/data/progressive.jpg", UnknownImageFormat,
                              "more than 100 progressive scans"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
