// The engine's file codecs, one per format. Each turns the bytes of a whole
// file into a bitmap of the engine and a bitmap back into file bytes.
//
// Decoders never trust the file: sizes are checked against the engine's
// limits before pixel memory exists, and a file that cannot be read whole
// (truncated or corrupt) is refused instead of giving a partial image; every
// refusal names its reason. Encoders
// take an 8-bit indexed or a 32-bit ARGB bitmap (what the imaging module
// saves) and answer other formats with a status.
//
// GIF holds animations: its decoder gives every frame, and its writer takes
// several frames one after another.
#pragma once

#include "gdiplus/GpBitmap.h"
#include "gdiplus/codecs/common/Refusal.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Gdiplus::codecs {

using FileBytes = std::span<const BYTE>;

// A file as the engine gives it to a decoder: its bytes, and a way to give
// their memory back as soon as the decoder has read all it needs of them,
// before it writes the pixels, so that the file and the bitmap are not
// held at once.
class FileInput {
 public:
  explicit FileInput(FileBytes bytes, std::function<void()> release = {})
      : bytes_(bytes), release_(std::move(release)) {}

  FileBytes Bytes() const { return bytes_; }
  // The bytes must not be read afterwards; Bytes() is then empty.
  void Release() {
    bytes_ = {};
    if (release_) std::exchange(release_, {})();
  }

 private:
  FileBytes bytes_;
  std::function<void()> release_;
};

// The frames of a file, in order: one for a still image, whose bitmap is
// its whole picture; for an animation each frame as the file stores it,
// placed on the screen by its property items (PropertyTags.h).
using DecodedFrames = std::vector<std::unique_ptr<GpBitmap>>;

// Signature tests on the first bytes of a file.
bool IsBmp(FileBytes head);
bool IsPng(FileBytes head);
bool IsJpeg(FileBytes head);
bool IsGif(FileBytes head);

// What a file's first bytes tell of the bitmap its decoder makes, without
// decoding it: its size and the bits of one pixel. Nothing when the bytes
// do not tell (a header cut short, or a JPEG whose frame header lies
// further on). For a GIF, the screen; its frames are not counted.
struct ImageExtent {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bitsPerPixel = 32;

  // Saturates rather than overflow: a crafted header may give sides of
  // billions.
  std::int64_t Bytes() const {
    if (width <= 0 || height <= 0) return 0;
    const std::int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;  // sides are at most 2^32
    return height > std::numeric_limits<std::int64_t>::max() / rowBytes ? std::numeric_limits<std::int64_t>::max()
                                                                        : rowBytes * height;
  }
};
std::optional<ImageExtent> ProbeBmp(FileBytes head);
std::optional<ImageExtent> ProbePng(FileBytes head);
std::optional<ImageExtent> ProbeJpeg(FileBytes head);
std::optional<ImageExtent> ProbeGif(FileBytes head);

// Refusal::None and out set, or why the file is refused; out untouched on
// refusal. Each keeps to limits (EngineLimits.h).
Refusal DecodeBmp(FileBytes file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out);
Refusal DecodePng(FileBytes file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out);
Refusal DecodeJpeg(FileBytes file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out);
// The same, giving the file's memory back early where they can: a
// progressive JPEG once every scan is read, a PNG whose image data is
// copied together from several chunks.
Refusal DecodePng(FileInput& file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out);
Refusal DecodeJpeg(FileInput& file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out);
Refusal DecodeGif(FileBytes file, const EngineLimits& limits, DecodedFrames& out);

// Ok and the whole file in out, or a failure status.
Status EncodeBmp(const GpBitmap& bitmap, std::vector<BYTE>& out);
Status EncodePng(const GpBitmap& bitmap, std::vector<BYTE>& out);
Status EncodeJpeg(const GpBitmap& bitmap, std::vector<BYTE>& out);
Status EncodeGif(const GpBitmap& bitmap, std::vector<BYTE>& out);

// A crop written from the coded data of the file it was cut from, where
// the format allows it (JPEG: the kept blocks' quantised coefficients as
// they are). The grid is the file's coding unit in pixels: a crop whose
// left and top lie on it can be written so. JpegCropGrid reads it from the
// file's header; nothing when the header does not tell. EncodeJpegCrop
// writes crop, the file's pixels from column left and row top, with the
// metadata EncodeJpeg would write for it; NotImplemented when the file
// cannot give it (off the grid, another colour space, unreadable data).
// blockMemory, when not empty, is where the writer lays out the file's
// coded blocks (at least the grid's coefficientBytes), memory whose pages
// are already there.
struct CropGrid {
  int width = 0;
  int height = 0;
  std::uint64_t coefficientBytes = 0;  // of the whole file's blocks
};
std::optional<CropGrid> JpegCropGrid(FileBytes file);
Status EncodeJpegCrop(FileBytes file, const GpBitmap& crop, INT left, INT top, const EngineLimits& limits,
                      std::span<BYTE> blockMemory, std::vector<BYTE>& out);

// A file of several frames, written as they come: each Add encodes one
// more frame, and Finish gives the whole file. After a failure nothing more
// is written.
class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  virtual Status Add(const GpBitmap& frame) = 0;
  virtual Status Finish(std::vector<BYTE>& out) = 0;
};

// Ok and out, a writer that holds first as its first frame; first gives
// the file-wide parts (screen, global palette, loop count, extensions).
Status StartGifFrames(const GpBitmap& first, std::unique_ptr<FrameWriter>& out);

}  // namespace Gdiplus::codecs
