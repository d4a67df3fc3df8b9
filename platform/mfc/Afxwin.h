// Everything of the framework that the application's code includes.
#pragma once

#include "mfc/CmdTarget.h"
#include "mfc/CommandLineInfo.h"
#include "mfc/Dialog.h"
#include "mfc/MessageMap.h"
#include "mfc/ModuleResources.h"
#include "mfc/PaintDC.h"
#include "mfc/Rect.h"
#include "mfc/ToolTipCtrl.h"
#include "mfc/WaitCursor.h"
#include "mfc/WinApp.h"
#include "mfc/Wnd.h"
#include "win32/Comctl32.h"
#include "win32/UserWindows.h"
#include "win32/WindowMessages.h"
#include "win32/Windows.h"
