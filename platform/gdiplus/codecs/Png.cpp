// Placeholder until the real codec lands.
#include "gdiplus/codecs/Codecs.h"

namespace Gdiplus::codecs {

bool IsPng(FileBytes) { return false; }
Status DecodePng(FileBytes, std::unique_ptr<GpBitmap>&) { return NotImplemented; }
Status EncodePng(const GpBitmap&, std::vector<BYTE>&) { return NotImplemented; }

}  // namespace Gdiplus::codecs
