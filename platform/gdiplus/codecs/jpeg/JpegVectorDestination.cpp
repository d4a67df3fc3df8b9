/*
 * Lets libjpeg write its output into a growing vector. UseVectorDestination installs three
 * callbacks, which libjpeg calls at the start, whenever the buffer is full, and at the end. In
 * between, the vector's size is the buffer's capacity, not the amount written; only EndOutput cuts
 * it to the real output.
 */
#include "gdiplus/codecs/jpeg/JpegVectorDestination.h"

#include "gdiplus/codecs/jpeg/JpegErrors.h"

#include <algorithm>
#include <new>

namespace Gdiplus::codecs {
namespace {

constexpr std::size_t kFirstOutputBytes = std::size_t{64} << 10;

JpegVectorDestination& DestinationOf(j_compress_ptr cinfo) {
  return *reinterpret_cast<JpegVectorDestination*>(cinfo->dest);
}

// Grows the vector to size, or jumps with OutOfMemory.
void GrowOutput(j_compress_ptr cinfo, std::size_t size) {
  bool grown = true;
  try {
    DestinationOf(cinfo).bytes->resize(size);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  // Called after the handler has ended, as a jump out of the catch block would skip the
  // exception's cleanup.
  if (!grown) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), OutOfMemory);
}

void StartOutput(j_compress_ptr cinfo) {
  JpegVectorDestination& destination = DestinationOf(cinfo);
  GrowOutput(cinfo, std::max(kFirstOutputBytes, destination.expected));
  destination.pub.next_output_byte = destination.bytes->data();
  destination.pub.free_in_buffer = destination.bytes->size();
}

boolean MoreOutput(j_compress_ptr cinfo) {
  JpegVectorDestination& destination = DestinationOf(cinfo);
  const std::size_t used = destination.bytes->size();
  // libjpeg calls this with the whole buffer used, so 64 KiB becomes 128 KiB with the upper half
  // free. Resizing may move the data, hence the new pointer.
  GrowOutput(cinfo, used * 2);
  destination.pub.next_output_byte = destination.bytes->data() + used;
  destination.pub.free_in_buffer = destination.bytes->size() - used;
  return TRUE;
}

void EndOutput(j_compress_ptr cinfo) {
  JpegVectorDestination& destination = DestinationOf(cinfo);
  // Removes the unused tail: 131072 bytes with 30000 free leave 101072.
  destination.bytes->resize(destination.bytes->size() - destination.pub.free_in_buffer);
}

}  // namespace

// Must run before jpeg_start_compress, which calls StartOutput. Earlier contents of bytes are
// overwritten.
void UseVectorDestination(jpeg_compress_struct& cinfo, JpegVectorDestination& destination, std::vector<BYTE>& bytes,
                          std::size_t expected) {
  destination.bytes = &bytes;
  destination.expected = expected;
  destination.pub.init_destination = StartOutput;
  destination.pub.empty_output_buffer = MoreOutput;
  destination.pub.term_destination = EndOutput;
  cinfo.dest = &destination.pub;
}

}  // namespace Gdiplus::codecs
