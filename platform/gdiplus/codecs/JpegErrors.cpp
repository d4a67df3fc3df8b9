/*
 * Turns libjpeg's error and warning callbacks into FailJpeg, which stores a status in the manager
 * and longjmps to its buffer, so setjmp must have filled that buffer in a frame that is still
 * running.
 */
#include "gdiplus/codecs/JpegErrors.h"

#include <jerror.h>

namespace Gdiplus::codecs {
namespace {

JpegErrorManager& ManagerOf(j_common_ptr cinfo) {
  // pub is the first member, so the error_mgr pointer is the manager's.
  return *reinterpret_cast<JpegErrorManager*>(cinfo->err);
}

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  const int code = cinfo->err->msg_code;
  const bool memory = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE;
  FailJpeg(cinfo, memory ? OutOfMemory : ManagerOf(cinfo).failure);
}

// Warnings arrive as level -1; levels from 0 up are trace messages and are ignored.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0) FailJpeg(cinfo, ManagerOf(cinfo).failure);
}

void Silent(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& manager, Status failure) {
  // Fills in the defaults, so the three handlers below must be set afterwards.
  jpeg_error_mgr* errors = jpeg_std_error(&manager.pub);
  errors->error_exit = OnJpegError;
  errors->emit_message = OnJpegMessage;
  errors->output_message = Silent;
  manager.failure = failure;
  manager.status = failure;
  return errors;
}

void FailJpeg(j_common_ptr cinfo, Status status) {
  JpegErrorManager& manager = ManagerOf(cinfo);
  manager.status = status;
  std::longjmp(manager.jump, 1);
}

}  // namespace Gdiplus::codecs
