// Conversion between Linux path bytes and the UTF-16 text of the system.
//
// UTF-8 becomes UTF-16; a byte that is not part of valid UTF-8 becomes the
// lone surrogate U+DC00 + byte (U+DC80..U+DCFF) and turns back into the same
// byte, so every file name survives the round trip.
#pragma once

#include <string>
#include <string_view>

namespace posix {

std::u16string PathBytesToWide(std::string_view bytes);
std::string WideToPathBytes(std::u16string_view wide);

}  // namespace posix
