// The tool's folders include only their own layer and the layers below it.
#include "layers/LayerRules.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

using layer_rules::FindViolations;
using layer_rules::Violation;

std::string Describe(const std::vector<Violation>& violations) {
  std::string text;
  for (const Violation& v : violations) {
    text += v.file + ":" + std::to_string(v.line) + ": " + v.include + " (" + v.reason + ")\n";
  }
  return text;
}

TEST(LayerRules, TheSourceTreeKeepsItsLayers) {
  // The variable has to name the folder that holds platform, Common, app and cli, because
  // FindViolations passes over a top folder it does not find. The null check must be fatal, since
  // a path cannot be built from a null pointer.
  const char* root = std::getenv("VORLANE_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::vector<Violation> violations = FindViolations(root);
  EXPECT_TRUE(violations.empty()) << Describe(violations);
}

struct Case {
  // Relative to the source root; its folder decides which layer's rule applies.
  const char* file;
  const char* text;
  bool allowed;
};

// GoogleTest prints a failing parameter through this operator; without it the message would show
// the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.file << ": " << c.text; }

class LayerRuleCases : public testing::TestWithParam<Case> {};

// Builds a small source tree around one include line and runs the whole search on it, so folder
// choice, line parsing and patterns are tested together.
TEST_P(LayerRuleCases, AllowOrRefuseTheInclude) {
  test_support::TempDir root;
  const std::filesystem::path file = root / GetParam().file;
  std::filesystem::create_directories(file.parent_path());
  test_support::WriteFileText(file, std::string("// a file\n") + GetParam().text + "\n");
  // Lets cli/main.cpp include "Own.h": a name without a slash passes only if the file exists
  // beside the one including it. Being empty, it adds no violation to the other cases.
  test_support::WriteFileText(root / "cli/Own.h", "");

  const std::vector<Violation> violations = FindViolations(root.Path());
  EXPECT_EQ(violations.empty(), GetParam().allowed) << Describe(violations);
  if (!violations.empty() && !violations[0].include.empty()) {
    EXPECT_EQ(violations[0].line, 2) << "the line of the include";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Includes, LayerRuleCases,
    testing::Values(
        Case{"platform/win32/Kernel32.cpp", "#include \"win32/WinTypes.h\"", true},
        Case{"platform/win32/Kernel32.cpp", "#include \"gdiplus/Gdiplus.h\"", false},
        Case{"platform/gdiplus/Files.cpp", "#include \"gdiplus/codecs/common/Codecs.h\"", true},
        Case{"platform/gdiplus/Files.cpp", "#include <png.h>", false},
        Case{"platform/gdiplus/codecs/png/PngDecode.cpp", "#include <png.h>", true},
        Case{"platform/gdiplus/codecs/png/PngDecode.cpp", "#include \"gdiplus/GdiplusFlat.h\"", false},
        Case{"platform/gdiplus/codecs/png/PngDecode.cpp", "#include \"gdiplus/codecs/common/Refusal.h\"", true},
        Case{"platform/gdiplus/codecs/png/PngDecode.cpp", "#include \"gdiplus/codecs/jpeg/JpegErrors.h\"", false},
        Case{"platform/gdiplus/codecs/common/Refusal.cpp", "#include \"gdiplus/codecs/png/PngChunks.h\"", false},
        Case{"platform/ui/WindowBackend.cpp", "#include \"ui/qt/QtBackend.h\"", false},
        Case{"platform/ui/qt/QtBackend.cpp", "#include <QWidget>", true},
        Case{"platform/ui/headless/HeadlessBackend.cpp", "#include <QWidget>", false},
        Case{"platform/mfc/Wnd.cpp", "#include \"ui/WindowBackend.h\"", true},
        Case{"platform/mfc/Wnd.cpp", "#include \"Base/Error.h\"", false},
        Case{"Common/Tools/v1.2.0/Base/Error.cpp", "#include \"mfc/Afxwin.h\"", false},
        Case{"Common/Tools/v1.2.0/Container/List", "  #  include \"Draw/Image.h\"", false},
        Case{"Common/Tools/v1.2.0/Draw/ImageLoad.cpp", "#include \"gdiplus/Gdiplus.h\"", true},
        Case{"Common/Tools/v1.2.0/Draw/ImageLoad.cpp", "#include \"gdiplus/GpBitmap.h\"", false},
        Case{"Common/Tools/v1.2.0/Draw/Frames.h", "#include \"gdiplus/PropertyRecords.h\"", true},
        Case{"Common/Tools/v1.2.0/Draw/Frames.h", "#include \"gdiplus/PropertyItems.h\"", false},
        Case{"app/QuenbyDlg.cpp", "#include \"mfc/Afxwin.h\"", true},
        Case{"app/QuenbyDlg.cpp", "#include \"ui/qt/QtBackend.h\"", false},
        Case{"app/QuenbyDlg.cpp", "#include \"cli/TrimArguments.h\"", false},
        Case{"cli/main.cpp", "#include \"Own.h\"", true},
        Case{"cli/main.cpp", "#include \"ui/headless/HeadlessBackend.h\"", false},
        Case{"app/trim/PathParts.cpp", "#include \"gdiplus/ImageFormats.h\"", true},
        Case{"app/trim/PathParts.cpp", "#include \"gdiplus/CodecTable.h\"", false},
        Case{"app/trim/OutputCheck.cpp", "#include \"posix/PathText.h\"", true},
        Case{"app/trim/OutputCheck.cpp", "#include \"posix/WholeIo.h\"", false},
        Case{"cli/main.cpp", "#include \"app/trim/TrimImages.h\"", true},
        Case{"cli/main.cpp", "#include \"app/QuenbyDlg.h\"", false},
        Case{"app/trim/TrimImages.cpp", "#include \"mfc/Afxwin.h\"", false},
        Case{"platform/posix/PathText.cpp", "#include \"win32/WinTypes.h\"", false},
        Case{"cli/main.cpp", "#include \"support/TempDir.h\"", false},
        Case{"cli/main.cpp", "#include \"gdiplus/Gdiplus.h\"", false},
        Case{"platform/newlayer/Thing.cpp", "#include <vector>", false}));

}  // namespace
