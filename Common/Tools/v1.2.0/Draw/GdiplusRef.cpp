// The reference-counted GDI+ start-up.
#include "Draw/Image.h"

namespace Draw_ns {

namespace {

// The process-wide start-up token and the number of live references. Only
// the GUI thread touches them.
ULONG_PTR gdiplusToken = 0;
int refCount = 0;

}  // namespace

GdiplusRef_cl::GdiplusRef_cl() {
  if (refCount == 0) {
    const Gdiplus::GdiplusStartupInput input;  // version 1, no callback, nothing suppressed
    // A failed start-up shows in the first GDI+ call that needs it.
    Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);
  }
  ++refCount;
}

GdiplusRef_cl::~GdiplusRef_cl() {
  --refCount;
  if (refCount == 0) Gdiplus::GdiplusShutdown(gdiplusToken);
}

int GdiplusRef_cl::GetRefCount() noexcept { return refCount; }

}  // namespace Draw_ns
