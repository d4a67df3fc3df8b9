// Placeholder until the safe in-place save lands.
#include "gdiplus/SafeFile.h"

namespace Gdiplus {

Status ReplaceFileContent(const std::string&, std::span<const BYTE>) { return NotImplemented; }

}  // namespace Gdiplus
