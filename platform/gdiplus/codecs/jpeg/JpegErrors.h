// libjpeg error handling for our JPEG codec: nothing is printed and nothing
// exits. Errors jump back to the codec's setjmp point, with the status the
// encoder reports and the refusal the decoder reports. A warning that means
// missing or corrupt data jumps back as well, since such data must not end
// up in a file we write back; the two that lose no pixel (bytes between
// the segments of the header, an unknown JFIF version) are let through.
// JpegErrors.cpp decides which, in one place.
//
// The usual shape: an object that owns the libjpeg struct (its destructor
// calls jpeg_destroy) lives outside the function that calls setjmp, and
// that function, like everything libjpeg can jump out of, keeps no objects
// with destructors.
#pragma once

#include "gdiplus/GdiplusTypes.h"
#include "gdiplus/codecs/common/Refusal.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace Gdiplus::codecs {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  Status failure;   // what a libjpeg error means for the encoder
  Status status;    // set before the jump
  Refusal refusal;  // set before the jump: why a decode stopped
};

// Sets up manager for cinfo; failure is the status for bad data or a
// failed write (memory errors become OutOfMemory).
jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& manager, Status failure);

// Jumps back to the codec's setjmp point with status, or with refusal.
[[noreturn]] void FailJpeg(j_common_ptr cinfo, Status status);
[[noreturn]] void RefuseJpeg(j_common_ptr cinfo, Refusal refusal);

}  // namespace Gdiplus::codecs
