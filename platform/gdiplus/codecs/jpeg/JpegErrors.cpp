#include "gdiplus/codecs/jpeg/JpegErrors.h"

#include <jerror.h>

namespace Gdiplus::codecs {
namespace {

JpegErrorManager& ManagerOf(j_common_ptr cinfo) {
  // pub is the first member, so the error_mgr pointer is the manager's.
  return *reinterpret_cast<JpegErrorManager*>(cinfo->err);
}

bool IsMemoryError(int code) { return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE; }

Refusal RefusalOfError(j_common_ptr cinfo, int code) {
  if (IsMemoryError(code)) return Refusal::OutOfMemory;
  switch (code) {
    case JERR_BAD_PRECISION: {
      const int precision = cinfo->is_decompressor ? reinterpret_cast<j_decompress_ptr>(cinfo)->data_precision : 8;
      return precision == 12 ? Refusal::Samples12Bit : precision == 16 ? Refusal::Samples16Bit : Refusal::CorruptHeader;
    }
    case JERR_SOF_UNSUPPORTED:
      return Refusal::UnsupportedJpegProcess;
    case JERR_IMAGE_TOO_BIG:
      return Refusal::SideTooLong;
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF:
      return Refusal::TruncatedData;
    default:
      return Refusal::CorruptData;
  }
}

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  JpegErrorManager& manager = ManagerOf(cinfo);
  const int code = cinfo->err->msg_code;
  manager.refusal = RefusalOfError(cinfo, code);
  FailJpeg(cinfo, IsMemoryError(code) ? OutOfMemory : manager.failure);
}

// Warnings that lose no pixel: bytes the decoder skips between one segment
// and the next marker (padding that some cameras write), and a JFIF version
// number it does not know (the header's other fields read as before).
bool IsHarmlessWarning(int code) { return code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR; }

void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  const int code = cinfo->err->msg_code;
  if (IsHarmlessWarning(code)) return;
  RefuseJpeg(cinfo, code == JWRN_JPEG_EOF ? Refusal::TruncatedData : Refusal::CorruptData);
}

void Silent(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& manager, Status failure) {
  jpeg_error_mgr* errors = jpeg_std_error(&manager.pub);
  errors->error_exit = OnJpegError;
  errors->emit_message = OnJpegMessage;
  errors->output_message = Silent;
  manager.failure = failure;
  manager.status = failure;
  manager.refusal = Refusal::CorruptData;
  return errors;
}

void FailJpeg(j_common_ptr cinfo, Status status) {
  JpegErrorManager& manager = ManagerOf(cinfo);
  manager.status = status;
  std::longjmp(manager.jump, 1);
}

void RefuseJpeg(j_common_ptr cinfo, Refusal refusal) {
  JpegErrorManager& manager = ManagerOf(cinfo);
  manager.refusal = refusal;
  manager.status = manager.failure;
  std::longjmp(manager.jump, 1);
}

}  // namespace Gdiplus::codecs
