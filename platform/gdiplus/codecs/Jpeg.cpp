// Placeholder until the real codec lands.
#include "gdiplus/codecs/Codecs.h"

namespace Gdiplus::codecs {

bool IsJpeg(FileBytes) { return false; }
Status DecodeJpeg(FileBytes, std::unique_ptr<GpBitmap>&) { return NotImplemented; }
Status EncodeJpeg(const GpBitmap&, std::vector<BYTE>&) { return NotImplemented; }

}  // namespace Gdiplus::codecs
