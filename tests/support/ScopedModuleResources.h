// The framework stand-in's resources (dialog templates and icons), installed
// for the life of one object: a failing assertion cannot leave them
// installed for the next case.
#pragma once

#include "mfc/ModuleResources.h"

namespace test_support {

class ScopedModuleResources {
 public:
  explicit ScopedModuleResources(const mfc_port::ModuleResources& resources)
      : previous_(mfc_port::SetModuleResources(&resources)) {}
  ~ScopedModuleResources() { mfc_port::SetModuleResources(previous_); }
  ScopedModuleResources(const ScopedModuleResources&) = delete;
  ScopedModuleResources& operator=(const ScopedModuleResources&) = delete;

 private:
  const mfc_port::ModuleResources* previous_;
};

}  // namespace test_support
