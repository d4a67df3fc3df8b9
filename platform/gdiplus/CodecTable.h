// The engine's codec table: binds each image format of the format table
// (gdiplus/ImageFormats.h) to its ids and its codec functions, in the order
// the encoder list reports them and signatures are tested.
#pragma once

#include "gdiplus/ImageFormats.h"
#include "gdiplus/codecs/common/Codecs.h"

#include <span>
#include <string_view>

namespace Gdiplus::engine {

struct Codec {
  CLSID clsid;
  GUID formatId;
  // Its name, extensions and MIME type, which the encoder list reports.
  const image_formats::ImageFormat& format;
  bool (*isFormat)(codecs::FileBytes head);
  // The bitmap's size from the file's first bytes, without decoding.
  std::optional<codecs::ImageExtent> (*probe)(codecs::FileBytes head);
  // A format of one picture decodes with decode; a format that holds
  // animations decodes every frame with decodeFrames instead.
  // Each is handed the engine's limits.
  codecs::Refusal (*decode)(codecs::FileInput& file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out);
  Status (*encode)(const GpBitmap& bitmap, std::vector<BYTE>& out);
  codecs::Refusal (*decodeFrames)(codecs::FileBytes file, const EngineLimits& limits,
                                  codecs::DecodedFrames& out) = nullptr;
  // Null for a format of one frame.
  Status (*startFrames)(const GpBitmap& first, std::unique_ptr<codecs::FrameWriter>& out) = nullptr;
  // For a format that can write a crop from its file's coded data: the
  // file's grid and the writer (Codecs.h); null for the others.
  std::optional<codecs::CropGrid> (*cropGrid)(codecs::FileBytes file) = nullptr;
  Status (*encodeCrop)(codecs::FileBytes file, const GpBitmap& crop, INT left, INT top, const EngineLimits& limits,
                       std::span<BYTE> blockMemory, std::vector<BYTE>& out) = nullptr;
};

std::span<const Codec> CodecTable();

// The codec with this encoder class id, or null.
const Codec* FindCodecByClsid(const CLSID& clsid);

// The codec whose signature the file's first bytes carry, or null.
const Codec* FindCodecByContent(codecs::FileBytes file);

}  // namespace Gdiplus::engine
