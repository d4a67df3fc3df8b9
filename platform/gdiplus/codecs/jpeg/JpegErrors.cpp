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

bool ScanHasBegun(j_common_ptr cinfo) {
  return cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > 0;
}

// Which libjpeg warnings refuse a file: the one place that decides it, for
// every decoder that installs this manager. None means the warning loses
// no pixel and the decode goes on; there are two such:
// - a JFIF version number libjpeg does not know (the header's other fields
//   read as before);
// - bytes skipped before a marker between the segments of the header,
//   before the first scan (padding that some cameras write).
// Once a scan has begun, skipped bytes mean that the coded data did not end
// where its segment ends: somewhere it stopped making sense, and the pixels
// from there on are garbage. So they refuse the file, as does every warning
// libjpeg raises while it decodes coded data (a marker met too early, a bad
// Huffman code, a restart marker out of place, an inconsistent
// progression); data that ends before the file's end marker is truncated.
Refusal RefusalOfWarning(j_common_ptr cinfo, int code) {
  switch (code) {
    case JWRN_JFIF_MAJOR:
      return Refusal::None;
    case JWRN_EXTRANEOUS_DATA:
      return ScanHasBegun(cinfo) ? Refusal::CorruptData : Refusal::None;
    case JWRN_JPEG_EOF:
      return Refusal::TruncatedData;
    default:
      return Refusal::CorruptData;
  }
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  const Refusal refusal = RefusalOfWarning(cinfo, cinfo->err->msg_code);
  if (refusal != Refusal::None) RefuseJpeg(cinfo, refusal);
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
