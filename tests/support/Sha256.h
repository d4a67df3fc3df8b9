// SHA-256 of a byte string, as lowercase hex: the digest the committed
// reference files of the tests hold.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

std::string Sha256Hex(const unsigned char* data, std::size_t size);

}  // namespace test_support
