// The Win32 stand-in's process-wide test seams, each set for the life of
// one object: a failing assertion cannot leave it set for the next case.
#pragma once

#include "win32/Kernel32.h"

#include <filesystem>
#include <string>

namespace test_support {

// GetModuleFileNameW answers this path (so Error.log lands beside it).
class ScopedModuleFileName {
 public:
  explicit ScopedModuleFileName(const std::u16string& path) { win32_port::SetModuleFileNameOverride(path); }
  ~ScopedModuleFileName() { win32_port::SetModuleFileNameOverride(u""); }
  ScopedModuleFileName(const ScopedModuleFileName&) = delete;
  ScopedModuleFileName& operator=(const ScopedModuleFileName&) = delete;
};

// GetLocalTime reads this clock.
class ScopedLocalTime {
 public:
  explicit ScopedLocalTime(win32_port::LocalTimeSource source) { win32_port::SetLocalTimeSource(source); }
  ~ScopedLocalTime() { win32_port::SetLocalTimeSource(nullptr); }
  ScopedLocalTime(const ScopedLocalTime&) = delete;
  ScopedLocalTime& operator=(const ScopedLocalTime&) = delete;
};

}  // namespace test_support
