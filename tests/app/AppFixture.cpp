/*
 * Builds the surroundings of an application test and turns what the application did into values to
 * compare. PlacedProcess lays out the folders under one root and points HOME and the executable's
 * path into them. A test then makes images, acts on the dialog through RunDialog, and reads the
 * selection or the error log back as UTF-16 strings.
 */
#include "AppFixture.h"

#include "ImageFiles.h"
#include "app/Resources.h"

namespace app_test {

// The later initializers read executableFolder_ and home_, so those two members must stay declared
// first.
PlacedProcess::PlacedProcess(const std::filesystem::path& root)
    : executableFolder_(root / "bin"),
      home_(root / "home"),
      homeVariable_("HOME", home_.string()),
      executable_(test_support::Wide(executableFolder_ / "vorlane")),
      resources_(QuenbyResources()) {
  std::filesystem::create_directories(executableFolder_);
  std::filesystem::create_directories(home_);
  std::filesystem::create_directories(root / "images");
}

INT_PTR AppTest::RunDialog(const std::function<void(CQuenbyDlg&, ui_port::HeadlessDialog&)>& driver) {
  CQuenbyDlg dialog;
  // Set before DoModal, which blocks until the dialog ends.
  backend.SetModalDriver([&](ui_port::HeadlessDialog& window) { driver(dialog, window); });
  return dialog.DoModal();
}

std::filesystem::path AppTest::ImagePath(const std::string& name) const { return temp / "images" / name; }

std::filesystem::path AppTest::Image(const std::string& name, int width, int height) const {
  const std::filesystem::path path = ImagePath(name);
  WriteImage(path, width, height);
  return path;
}

std::u16string AppTest::ErrorLogText() const {
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(ErrorLog());
  std::u16string text;
  // Joins two bytes, low one first: 0x41 0x00 gives u'A'. An odd last byte is ignored.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit != u'\xFEFF') text.push_back(unit);
  }
  return text;
}

std::u16string Wide(const std::filesystem::path& path) { return test_support::Wide(path); }

std::vector<std::u16string> Wide(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::u16string> wide;
  for (const auto& path : paths) wide.push_back(Wide(path));
  return wide;
}

std::vector<std::u16string> SelectionOf(const CQuenbyDlg& dialog) {
  std::vector<std::u16string> selection;
  for (const Base_ns::String_cl& path : dialog.GetSelection()) selection.emplace_back(path.View());
  return selection;
}

}  // namespace app_test
