// Every bound the engine sets on what a file may make it do: how large a
// file it reads, how large a bitmap it creates, and how much a decoder may
// spend on one file. Each member carries its default and why that number;
// the refusal texts (codecs/common/Refusal.cpp) and the README name the
// defaults.
//
// The engine holds its limits as a value: the running engine takes those of
// its latest start-up (GdiplusStartupWithLimits, GdiplusFlat.h, for tests
// and fuzzing that want smaller ones), and every decoder is handed them by
// the codec table; a decoder called directly is handed them by its caller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Gdiplus {

struct EngineLimits {
  // The longest side of a bitmap: 65535, the widest side a GIF or a JPEG
  // header can give, so that a thin image of a huge side in another format
  // cannot pass on its pixel count alone.
  std::int32_t maxSide = 65535;
  // The most pixels of one bitmap: 2^28, for example 16384 x 16384, which
  // is 1 GiB at 32 bits a pixel and 2 GiB at the 64 bits of 16-bit samples
  // (a bitmap holds less than 2 GiB, so such an image of exactly 2^28
  // pixels is refused), so that a crafted header cannot take the machine's memory.
  std::int64_t maxPixels = std::int64_t{1} << 28;
  // The largest file read: 1 GiB, as much as the largest bitmap; a larger
  // file is refused before it is read, as one that grows past it while it
  // is read.
  std::int64_t maxFileBytes = std::int64_t{1} << 30;
  // The memory libjpeg may hold for one image besides the bitmap (the
  // coefficients of a progressive file, mostly): 1 GiB, as for the bitmap.
  // A progressive file of 2^28 pixels in three full-size components needs
  // 1.5 GiB and is refused.
  std::int64_t maxJpegMemoryBytes = std::int64_t{1} << 30;
  // The most scans of a progressive JPEG: encoders write about ten; a scan
  // bomb holds thousands, each a pass over the whole image.
  int maxJpegScans = 100;
  // The most frames of an animation: each frame costs a bitmap, however
  // small, so a file of millions of one-pixel frames is refused (65535).
  std::size_t maxFrames = 65535;
  // The most a compressed PNG profile or text (XMP among them) may inflate
  // to: 8 MiB, as the memory libpng may spend on one ancillary chunk.
  std::size_t maxInflatedMetadataBytes = std::size_t{8} << 20;
  // The memory libpng may spend on one ancillary chunk (8 MiB), and how many
  // unknown chunks it may keep (64).
  std::size_t maxPngChunkBytes = std::size_t{8} << 20;
  std::uint32_t maxPngCachedChunks = 64;
  // The comments and application extensions kept of one GIF: 1024, so that
  // a crafted file of millions of tiny ones cannot take memory by the
  // gigabyte.
  std::size_t maxGifExtensions = 1024;
  // The metadata kept of one file, every item together (profiles, EXIF,
  // XMP, text, comments, chunks and extensions kept as they are): 64 MiB,
  // far beyond what cameras and editors write, so that a file of one pixel
  // and a gigabyte of text costs no more than its pixels. Items that no
  // longer fit are dropped.
  std::size_t maxMetadataBytes = std::size_t{64} << 20;

  // The most pixel memory all the frames of one animation may take
  // together: the largest bitmap at 32 bits a pixel (1 GiB by default). A
  // still image of 16-bit samples may take twice that.
  std::int64_t MaxImageBytes() const { return maxPixels * 4; }
};

}  // namespace Gdiplus
