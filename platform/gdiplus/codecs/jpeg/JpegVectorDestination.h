// A libjpeg destination that writes into a vector, growing it as the
// output needs; when memory runs out it jumps with OutOfMemory through the
// compressor's error manager (JpegErrors.h).
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace Gdiplus::codecs {

struct JpegVectorDestination {
  jpeg_destination_mgr pub{};  // first, as libjpeg hands back a pointer to it
  std::vector<BYTE>* bytes = nullptr;
  std::size_t expected = 0;  // bytes the output will likely take, to size the first buffer
};

// Points cinfo's output at bytes through destination, which must outlive
// the compression. The first buffer is expected bytes, at least 64 KiB.
void UseVectorDestination(jpeg_compress_struct& cinfo, JpegVectorDestination& destination, std::vector<BYTE>& bytes,
                          std::size_t expected = 0);

}  // namespace Gdiplus::codecs
