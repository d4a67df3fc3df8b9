// What a decode of a file would hold, from the file's first bytes: the
// codec whose signature they carry reads the bitmap's size from its
// header. Only a regular file is opened, as for a decode.
#include "gdiplus/CodecTable.h"
#include "gdiplus/Engine.h"
#include "gdiplus/GdiplusFlat.h"
#include "posix/FileDescriptor.h"
#include "posix/PathText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace Gdiplus::DllExports {
namespace {

// Enough for every header a codec reads, and for the segments before a
// JPEG's frame header in nearly every file.
constexpr std::size_t kHeadBytes = std::size_t{64} << 10;

}  // namespace

GpStatus GdipGetImageFileFootprint(const WCHAR* filename, std::uint64_t* fileBytes, std::uint64_t* bitmapBytes) {
  if (filename == nullptr || fileBytes == nullptr || bitmapBytes == nullptr) return InvalidParameter;
  *fileBytes = 0;
  *bitmapBytes = 0;
  const std::string path = posix::WideToPathBytes(std::u16string_view(filename));
  struct stat entry {};
  if (::stat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return Ok;
  const posix::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!file.IsOpen() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return Ok;

  std::array<BYTE, kHeadBytes> head{};
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t count = ::pread(file.Get(), head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  const codecs::FileBytes bytes(head.data(), got);
  const engine::Codec* codec = engine::FindCodecByContent(bytes);
  if (codec == nullptr) return Ok;
  *fileBytes = static_cast<std::uint64_t>(opened.st_size);
  // The largest bitmap a decode makes: twice the default one for 16-bit
  // samples.
  const std::optional<codecs::ImageExtent> extent = codec->probe(bytes);
  const std::int64_t largest = engine::Limits().MaxImageBytes() * (extent && extent->bitsPerPixel > 32 ? 2 : 1);
  *bitmapBytes = static_cast<std::uint64_t>(extent ? std::clamp<std::int64_t>(extent->Bytes(), 0, largest) : largest);
  return Ok;
}

}  // namespace Gdiplus::DllExports
