// Everything of Win32 that the system's code includes.
#pragma once

#include "win32/Kernel32.h"
#include "win32/Shell32.h"
#include "win32/Shlwapi.h"
#include "win32/User32.h"
#include "win32/WideStdio.h"
#include "win32/WinTypes.h"
