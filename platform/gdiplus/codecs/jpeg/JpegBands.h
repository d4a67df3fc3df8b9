// JPEG decoding on several threads, for files of one scan of Huffman
// coded data. At a restart marker the decoder starts afresh (DC
// predictions from zero, on a byte boundary), so the rows of coding units
// between two of them can be decoded on their own.
//
// The image is cut into bands of whole rows of coding units that begin
// and end on restart markers. Each band becomes a file of its own in
// memory: the file's segments with the band's height in the frame header,
// then the band's coded data with its restart markers numbered from zero,
// then the end of the image. Each band is one run of libjpeg on a worker
// thread, with the error manager of the one-thread decode, and writes its
// own rows of the bitmap. Where the chrominance has fewer samples than
// the luminance, libjpeg's smooth upsampling reads the neighbouring rows
// of samples, so a band also decodes one row of coding units beyond each
// of its inner edges, and drops those rows: its rows see the neighbours
// of a one-piece decode, and the pixels are the same, byte for byte.
//
// A file without restart markers is cut where one quick pass over its
// Huffman codes found the rows of coding units begin (JpegScanRows.h):
// each band's scan starts there with its first DC values coded again
// against zero, and the first bands decode while the pass goes on.
//
// Any file this does not fit (several scans, arithmetic coding, restart
// markers out of order, codes the pass cannot read, coded data that does
// not end in the end of the image, anything but segments one after the
// other before the scan) and any band that fails is left to the one-thread
// decode: a slower road to the same pixels or the same refusal.
#pragma once

#include "gdiplus/EngineLimits.h"
#include "gdiplus/GpBitmap.h"
#include "gdiplus/codecs/common/Codecs.h"

#include <cstdio>

#include <jpeglib.h>

namespace Gdiplus::codecs {

// Turns one row of libjpeg's output samples into the bitmap's row, for
// output that libjpeg cannot write straight into the bitmap (CMYK);
// inverted tells Adobe's inverted inks.
using JpegRowConversion = void (*)(const JSAMPLE* samples, JDIMENSION width, bool inverted, BYTE* row);

// After jpeg_start_decompress of header over the whole of file (its output
// colour space chosen, no row read yet): decodes every row of bitmap in
// bands and returns true, or returns false and leaves the rows to the
// one-thread decode (some may have been written). convert is null when
// libjpeg's rows are the bitmap's.
bool DecodeJpegInBands(FileBytes file, const jpeg_decompress_struct& header, const EngineLimits& limits,
                       JpegRowConversion convert, GpBitmap& bitmap);

}  // namespace Gdiplus::codecs
