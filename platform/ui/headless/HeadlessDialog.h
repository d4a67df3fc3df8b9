// One dialog window of the headless window system, with its controls, held
// in memory. Tests read its state and act on it as a user would; every
// action becomes the message the Qt back end would send for it.
#pragma once

#include "ui/DialogTemplate.h"
#include "win32/UserWindows.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui_port {

class HeadlessBackend;

struct DrawnIcon {
  int x;
  int y;
  HICON icon;
};

class HeadlessDialog {
 public:
  // The font's base units of the headless window system: a dialog unit is
  // 2 pixels across and 2 pixels down.
  static constexpr int kBaseUnitX = 8;
  static constexpr int kBaseUnitY = 16;

  HeadlessDialog(HeadlessBackend& backend, const DialogTemplate& dialogTemplate, HWND owner,
                 win32_port::WindowProcedure& procedure);
  ~HeadlessDialog();
  HeadlessDialog(const HeadlessDialog&) = delete;
  HeadlessDialog& operator=(const HeadlessDialog&) = delete;

  // State.
  HWND Handle() const;
  HWND Owner() const { return owner_; }
  std::u16string Title() const;
  std::u16string Text(int id) const;
  std::u16string ToolTip(int id) const;
  bool IsEnabled(int id) const;
  int FocusedControlId() const;    // 0 when no control of this dialog has the focus
  HICON Icon(WPARAM which) const;  // ICON_BIG or ICON_SMALL
  bool IsShown() const { return shown_; }
  bool HasEnded() const { return ended_; }
  INT_PTR Result() const { return result_; }
  const std::vector<DrawnIcon>& DrawnIcons() const { return drawnIcons_; }
  int IconBackgroundErasures() const { return iconBackgroundErasures_; }

  // What a user does. Each is ignored once the dialog has ended.
  void DropFiles(const std::vector<std::u16string>& paths);
  // An enabled push button gets the focus and its click.
  void Click(int id);
  // Focuses the enabled edit field and types at the end of its text; a field
  // with ES_NUMBER refuses every key but the digits 0-9.
  void Type(int id, std::u16string_view keys);
  // Focuses the enabled edit field and pastes at the end of its text,
  // unfiltered.
  void Paste(int id, std::u16string_view text);
  // Selects all of the enabled field's text and deletes it.
  void ClearField(int id);
  void PressTab();
  // On a focused push button: its click; elsewhere IDOK.
  void PressEnter();
  void PressEscape();
  void ClickCloseBox();
  void SetMinimised(bool minimised);
  void Paint();

 private:
  friend class HeadlessBackend;

  struct Window {
    HeadlessDialog* dialog;
    const ControlTemplate* control;  // null for the dialog itself
    std::u16string text;
    bool enabled;
    RECT rect;  // in pixels, relative to the dialog's client area
    std::u16string toolTip;
  };

  Window* FindControl(int id);
  const Window* FindControl(int id) const;
  Window* FindWindow(HWND handle);
  HWND HandleOf(const Window& window) const;
  Window* EditableField(int id);
  void SendCommand(WORD id, HWND control);
  // Sets a window's text; a field whose text changes tells the dialog
  // (EN_CHANGE), as the Qt back end's fields do.
  void SetFieldText(Window& window, std::u16string text);
  bool Live() const;

  HeadlessBackend& backend_;
  const DialogTemplate& template_;
  HWND owner_;
  win32_port::WindowProcedure& procedure_;
  Window frame_;
  std::vector<std::unique_ptr<Window>> controls_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  bool shown_ = false;
  bool minimised_ = false;
  bool ended_ = false;
  bool painting_ = false;
  INT_PTR result_ = 0;
  std::vector<DrawnIcon> drawnIcons_;
  int iconBackgroundErasures_ = 0;
};

}  // namespace ui_port
