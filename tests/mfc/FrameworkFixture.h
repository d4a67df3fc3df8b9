// A headless window system with a small dialog template installed as the
// executable's resources, and the executable's path pointed into a
// temporary folder.
#pragma once

#include "mfc/Afxwin.h"
#include "support/ScopedModuleResources.h"
#include "support/ScopedWin32Seams.h"
#include "support/TempDir.h"
#include "ui/headless/HeadlessBackend.h"
#include "win32/WindowStyles.h"

#include <gtest/gtest.h>

namespace mfc_test {

constexpr UINT kProbeDialogId = 200;
constexpr UINT kProbeIconId = 300;
// Comes first among the controls but cannot take the focus, so the default focus has to move on to
// kField.
constexpr int kDisabledField = 10;
constexpr int kField = 11;
constexpr int kButton = 12;
constexpr int kMissingControl = 99;

// The array order is the tab order. The four numbers after each text are left, top, width and
// height in dialog units.
inline constexpr ui_port::ControlTemplate kProbeControls[] = {
    {kDisabledField, ui_port::ControlClass::Edit, u"", 5, 5, 40, 12, WS_BORDER | WS_TABSTOP | WS_DISABLED, 0},
    {kField, ui_port::ControlClass::Edit, u"", 5, 20, 40, 12, WS_BORDER | WS_TABSTOP | ES_NUMBER, 0},
    {kButton, ui_port::ControlClass::Button, u"go", 5, 35, 40, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};

// WS_EX_ACCEPTFILES marks the window as a target for dropped files, which the drop test relies on.
inline constexpr ui_port::DialogTemplate kProbeTemplate = {u"Probe",
                                                           0,
                                                           0,
                                                           101,
                                                           61,
                                                           WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                                           WS_EX_ACCEPTFILES,
                                                           {u"MS Shell Dlg", 9, 0, false, 1},
                                                           kProbeControls};

// The tables refer to each other by address, so they need static storage. Ids 201 and 301 are
// absent, and tests use them as unknown ones.
inline constexpr mfc_port::DialogResource kProbeDialogs[] = {{kProbeDialogId, &kProbeTemplate}};
inline constexpr UINT kProbeIcons[] = {kProbeIconId};
inline constexpr mfc_port::ModuleResources kProbeResources = {kProbeDialogs, kProbeIcons};

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The temporary folder must exist before the executable's path is made from it, and the backend
// must outlive its installation.
class FrameworkTest : public testing::Test {
 protected:
  test_support::TempDir temp;
  // Sets a path without creating a file, so the folder starts out empty and the default
  // application name is "probe".
  test_support::ScopedModuleFileName executable{test_support::Wide(temp / "probe.bin")};
  test_support::ScopedModuleResources resources{kProbeResources};
  ui_port::HeadlessBackend backend;
  ui_port::BackendInstallation installation{backend};
};

}  // namespace mfc_test
