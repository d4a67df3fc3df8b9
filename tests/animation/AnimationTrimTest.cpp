// Animations trimmed whole, as the trim button trims them, checked with
// tools of their own: every frame that ImageMagick and Pillow compose of
// the result is the same cut of the frame they compose of the original;
// gifsicle reads the same frames, delays and loop count, and each frame
// keeps a rectangle of its own, the part of the original's that lies
// inside the cut (an optimised animation stays optimised).
#include "app/trim/TrimImages.h"
#include "support/Pillow.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kConvert = "/usr/bin/convert";
const char* const kCompare = "/usr/bin/compare";
const char* const kGifsicle = "/usr/bin/gifsicle";

fs::path Fixture(const std::string& name) { return fs::path(VORLANE_GIF_FIXTURES) / name; }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A rectangle of the screen: left, top inclusive, right, bottom exclusive.
struct Box {
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;

  bool IsEmpty() const { return right <= left || bottom <= top; }
  Box Within(const Box& other) const {
    return Box{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
               std::min(bottom, other.bottom)};
  }
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << (box.right - box.left) << 'x' << (box.bottom - box.top) << " at " << box.left << ',' << box.top;
}

// One frame as gifsicle --info describes it.
struct FrameInfo {
  Box rectangle;
  bool localTable = false;
  std::string disposal;  // "" when unspecified
  std::string delay;     // "0.20s", "" for none
};

struct GifInfo {
  long screenWidth = 0;
  long screenHeight = 0;
  std::string loop;  // "loop forever", "loop count 5", "" when it plays once
  std::vector<FrameInfo> frames;
};

GifInfo ReadGifInfo(const fs::path& file) {
  static const std::regex screen(R"(^  logical screen (\d+)x(\d+))");
  static const std::regex loop(R"(^  (loop .*))");
  static const std::regex image(R"(^  \+ image #\d+ (\d+)x(\d+)(?: at (\d+),(\d+))?)");
  static const std::regex timing(R"(^    (?:disposal (\w+) ?)?(?:delay (\S+))?)");
  GifInfo info;
  std::istringstream lines(test_support::ShellOutput(std::string(kGifsicle) + " --info " + Quoted(file)));
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, screen)) {
      info.screenWidth = std::stol(match[1]);
      info.screenHeight = std::stol(match[2]);
    } else if (std::regex_search(line, match, loop)) {
      info.loop = match[1];
    } else if (std::regex_search(line, match, image)) {
      const long left = match[3].matched ? std::stol(match[3]) : 0;
      const long top = match[4].matched ? std::stol(match[4]) : 0;
      info.frames.push_back(
          FrameInfo{Box{left, top, left + std::stol(match[1]), top + std::stol(match[2])}, false, "", ""});
    } else if (!info.frames.empty() && line.find("local color table") != std::string::npos) {
      info.frames.back().localTable = true;
    } else if (!info.frames.empty() && std::regex_search(line, match, timing) && match[0].length() > 4) {
      info.frames.back().disposal = match[1];
      info.frames.back().delay = match[2];
    }
  }
  return info;
}

// What the cut leaves of a frame: its part inside the screen and the cut,
// counted from the cut's corner; one pixel in the corner for a frame with
// nothing inside.
struct CutFrame {
  Box rectangle;
  bool cutAway;
};

CutFrame CutOf(const FrameInfo& frame, const GifInfo& original, const Box& cut) {
  const Box shown = frame.rectangle.Within(Box{0, 0, original.screenWidth, original.screenHeight}).Within(cut);
  if (shown.IsEmpty()) return CutFrame{Box{0, 0, 1, 1}, true};
  return CutFrame{Box{shown.left - cut.left, shown.top - cut.top, shown.right - cut.left, shown.bottom - cut.top},
                  false};
}

struct TrimCase {
  std::string name;
  std::string fixture;
  TrimMargins margins;
  // The first frame, which has no transparent entry, covers the whole old
  // screen inside the cut: the trim gives it a transparent entry (for a
  // widened border) or cuts it away, and viewers would then show the
  // uncovered screen transparent instead of in its background colour.
  bool firstFrameCoversTheScreen = false;
};

void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.name; }

const TrimCase kCases[] = {
    {"FullFrames", "full.gif", {3, 5, 4, 6}},
    {"OptimisedFrames", "optimised.gif", {1, 2, 3, 4}},
    {"OptimisedFrameCutAway", "optimised.gif", {0, 0, 0, 12}},
    {"OptimisedScreenWidened", "optimised.gif", {-3, -2, -4, -1}},
    {"WidenedOnOneSideCutOnAnother", "optimised.gif", {-3, 10, 5, -2}},
    {"CutPastTheScreen", "optimised.gif", {0, 0, 60, -70}},
    {"EachDisposal", "disposal.gif", {2, 3, 4, 5}},
    {"DisposalFramesCutAway", "disposal.gif", {0, 14, 26, 0}},
    {"InterlacedFrames", "interlaced.gif", {2, 2, 2, 2}},
    {"FirstFrameInset", "inset.gif", {2, 3, 4, 5}},
    {"FirstFrameInsetWidened", "inset.gif", {-3, -2, -5, -1}, true},
    {"FirstFrameCutAway", "inset.gif", {0, 0, 20, 0}, true},
    {"FirstFrameCutAwayWidened", "inset.gif", {0, 0, 20, -5}, true},
    {"LocalPalettes", "local-palettes.gif", {1, 3, 5, 7}},
    {"TransparentFrames", "transparent.gif", {3, 1, 6, 2}},
    {"TransparentScreenWidened", "transparent.gif", {-2, -2, -2, -2}},
};

class AnimationTrimTest : public testing::TestWithParam<TrimCase> {
 protected:
  void SetUp() override {
    if (!test_support::HavePillow()) GTEST_SKIP() << "Pillow is not installed";
    original_ = Fixture(GetParam().fixture);
    trimmed_ = temp_ / GetParam().fixture;
    fs::copy_file(original_, trimmed_);
    TrimImageFiles({Base_ns::String_cl(test_support::Wide(trimmed_))}, GetParam().margins);
    before_ = ReadGifInfo(original_);
    const TrimMargins& m = GetParam().margins;
    cut_ = Box{m.left, m.top, before_.screenWidth - m.right, before_.screenHeight - m.bottom};
  }

  // ImageMagick's frames of the file, each with fully transparent pixels
  // made transparent black; of the original, cut as the trim cut it.
  std::vector<fs::path> MagickFrames(const fs::path& file, const std::string& name, bool cut) {
    std::ostringstream command;
    command << kConvert << ' ' << Quoted(file) << " -coalesce -background none";
    if (cut) {
      command << " -extent " << (cut_.right - cut_.left) << 'x' << (cut_.bottom - cut_.top) << std::showpos << cut_.left
              << cut_.top << std::noshowpos << " +repage";
    }
    command << " -alpha set -alpha background PNG32:" << Quoted(temp_ / (name + "-%d.png"));
    test_support::ShellOutput(command.str());
    std::vector<fs::path> frames;
    for (int k = 0; fs::exists(temp_ / (name + "-" + std::to_string(k) + ".png")); ++k) {
      frames.push_back(temp_ / (name + "-" + std::to_string(k) + ".png"));
    }
    return frames;
  }

  test_support::TempDir temp_;
  fs::path original_;
  fs::path trimmed_;
  GifInfo before_;
  Box cut_;
};

TEST_P(AnimationTrimTest, EveryFrameImageMagickComposesIsTheSameCut) {
  const std::vector<fs::path> expected = MagickFrames(original_, "expected", true);
  const std::vector<fs::path> got = MagickFrames(trimmed_, "got", false);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    const test_support::CommandOutput differing = test_support::RunShellCommand(
        std::string(kCompare) + " -metric AE " + Quoted(expected[k]) + ' ' + Quoted(got[k]) + " null: 2>&1");
    EXPECT_EQ(differing.output, "0") << "frame " << k;
  }
}

TEST_P(AnimationTrimTest, EveryFramePillowComposesIsTheSameCut) {
  std::ostringstream arguments;
  arguments << Quoted(original_) << ' ' << Quoted(trimmed_) << ' ' << cut_.left << ' ' << cut_.top << ' ' << cut_.right
            << ' ' << cut_.bottom;
  const std::size_t frames = before_.frames.size();
  std::string same = std::to_string(frames) + ' ' + std::to_string(frames);
  for (std::size_t k = 0; k < frames; ++k) same += " 0";
  EXPECT_EQ(test_support::RunPillowScript("tests/animation/pillow_frames.py", arguments.str()), same + "\n");
}

TEST_P(AnimationTrimTest, FramesKeepTheirTimingAndOwnRectangles) {
  const GifInfo after = ReadGifInfo(trimmed_);
  EXPECT_EQ(after.screenWidth, cut_.right - cut_.left);
  EXPECT_EQ(after.screenHeight, cut_.bottom - cut_.top);
  EXPECT_EQ(after.loop, before_.loop);
  ASSERT_EQ(after.frames.size(), before_.frames.size());
  for (std::size_t k = 0; k < after.frames.size(); ++k) {
    const FrameInfo& frame = after.frames[k];
    const FrameInfo& was = before_.frames[k];
    CutFrame cut = CutOf(was, before_, cut_);
    if (k == 0 && GetParam().firstFrameCoversTheScreen) {
      const Box screen = Box{0, 0, before_.screenWidth, before_.screenHeight}.Within(cut_);
      cut = CutFrame{
          Box{screen.left - cut_.left, screen.top - cut_.top, screen.right - cut_.left, screen.bottom - cut_.top},
          false};
    }
    EXPECT_EQ(frame.delay, was.delay) << "frame " << k;
    EXPECT_EQ(frame.rectangle, cut.rectangle) << "frame " << k;
    EXPECT_EQ(frame.localTable, was.localTable) << "frame " << k;
    // The pixel left of a frame cut away stays in place, covering nothing.
    EXPECT_EQ(frame.disposal, cut.cutAway ? "asis" : was.disposal) << "frame " << k;
  }
}

// What vorlane-trim's dry run and --verbose print: the sizes of the screen,
// not of the first frame (10 x 8 here).
TEST(AnimationSizeTest, AnAnimationMeasuresItsScreen) {
  const TrimSizes sizes =
      CheckImageFile(Base_ns::String_cl(test_support::Wide(Fixture("inset.gif"))), TrimMargins{1, 2, 3, 4});
  EXPECT_EQ(sizes.oldWidth, 40u);
  EXPECT_EQ(sizes.oldHeight, 30u);
  EXPECT_EQ(sizes.newWidth, 33u);
  EXPECT_EQ(sizes.newHeight, 27u);
}

INSTANTIATE_TEST_SUITE_P(Animations, AnimationTrimTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
