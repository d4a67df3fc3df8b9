// libjpeg error handling for our JPEG codec: nothing is printed and nothing
// exits. Errors and warnings alike jump back to the codec's setjmp point,
// with the status the codec reports. A warning means corrupt or missing
// data, which must not end up in a file we write back.
//
// The usual shape: an object that owns the libjpeg struct (its destructor
// calls jpeg_destroy) lives outside the function that calls setjmp, and
// that function, like everything libjpeg can jump out of, keeps no objects
// with destructors.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace Gdiplus::codecs {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  Status failure;  // what a libjpeg error means for this codec
  Status status;   // set before the jump
};

// Sets up manager for cinfo; failure is the status for bad data or a
// failed write (memory errors become OutOfMemory).
jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& manager, Status failure);

// Jumps back to the codec's setjmp point with status.
[[noreturn]] void FailJpeg(j_common_ptr cinfo, Status status);

}  // namespace Gdiplus::codecs
