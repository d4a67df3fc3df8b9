/*
 * Keeps the installed back end in one pointer, beside the two sinks that win32_port holds.
 * Installations nest: each remembers what it replaced, so they must end in the reverse order of
 * their making.
 */
#include "ui/WindowBackend.h"

namespace ui_port {

namespace {

// Not owned: a back end must outlive its installation.
WindowBackend* installedBackend = nullptr;

}  // namespace

BackendInstallation::BackendInstallation(WindowBackend& backend)
    : previousBackend_(installedBackend),
      previousWindowSink_(win32_port::SetWindowSink(&backend)),
      previousMessageBoxSink_(win32_port::SetMessageBoxSink(&backend)) {
  installedBackend = &backend;
}

BackendInstallation::~BackendInstallation() {
  installedBackend = previousBackend_;
  win32_port::SetWindowSink(previousWindowSink_);
  win32_port::SetMessageBoxSink(previousMessageBoxSink_);
}

int WindowBackend::GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON:
    case SM_CYICON:
      return kIconSize;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return kSmallIconSize;
    default:
      return 0;
  }
}

WindowBackend* InstalledBackend() { return installedBackend; }

}  // namespace ui_port
