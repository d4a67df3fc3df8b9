// Why the engine refused the last image file it was asked to decode, for
// messages that say more than the status: a short English text such as
// "truncated image data" or "16-bit samples are not supported".
#pragma once

#include <string_view>

namespace Gdiplus {

// The reason of the last GdipCreateBitmapFromFile call: why it refused its
// file or, when it decoded the file into 16-bit samples (which the tool
// does not take), "16-bit samples are not supported". Empty when the call
// decoded an image of 8-bit samples, found nothing at the path or was not
// given one, and after a start-up of the stopped engine: it stays readable
// after the shut-down that follows a file. The text stays valid for the
// life of the process.
std::string_view GetLastRefusalText();

}  // namespace Gdiplus
