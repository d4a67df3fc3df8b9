// Joining deflate streams that were compressed apart (on several threads)
// into one: each stream but the last is left open, its final block marked
// as not final and followed by an empty stored block, which brings it to a
// byte boundary as zlib's sync flush does; the next stream then follows
// byte for byte, and a decoder reads all of them as one stream.
//
// The deflate format marks the last block only in its header, and a
// header lies wherever the coded data before it ends, so finding it takes
// a walk over the stream's blocks, decoding their Huffman codes without
// producing any output.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <vector>

namespace Gdiplus::codecs {

// Leaves a complete raw deflate stream open for another to follow; false
// (and the stream unchanged) when it is not a complete, valid stream.
bool LeaveDeflateStreamOpen(std::vector<BYTE>& stream);

}  // namespace Gdiplus::codecs
