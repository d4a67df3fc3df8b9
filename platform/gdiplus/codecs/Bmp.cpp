// Placeholder until the real codec lands.
#include "gdiplus/codecs/Codecs.h"

namespace Gdiplus::codecs {

bool IsBmp(FileBytes) { return false; }
Status DecodeBmp(FileBytes, std::unique_ptr<GpBitmap>&) { return NotImplemented; }
Status EncodeBmp(const GpBitmap&, std::vector<BYTE>&) { return NotImplemented; }

}  // namespace Gdiplus::codecs
