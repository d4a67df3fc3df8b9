// Placeholder until the real codec lands.
#include "gdiplus/codecs/Codecs.h"

namespace Gdiplus::codecs {

bool IsGif(FileBytes) { return false; }
Status DecodeGif(FileBytes, std::unique_ptr<GpBitmap>&) { return NotImplemented; }
Status EncodeGif(const GpBitmap&, std::vector<BYTE>&) { return NotImplemented; }

}  // namespace Gdiplus::codecs
