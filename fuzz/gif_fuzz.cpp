// Fuzz target for the GIF reader: any bytes are either refused or give
// 8-bit indexed frames (one for a still image, one a frame for an
// animation), which must survive the writer and the reader pixel for
// pixel, each frame at its place with its timing and disposal.
#include "gdiplus/codecs/common/Codecs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace Gdiplus;

std::vector<BYTE> Encode(const codecs::DecodedFrames& frames) {
  std::vector<BYTE> file;
  if (frames.size() == 1) {
    if (codecs::EncodeGif(*frames[0], file) != Ok) std::abort();
    return file;
  }
  std::unique_ptr<codecs::FrameWriter> writer;
  if (codecs::StartGifFrames(*frames[0], writer) != Ok) std::abort();
  for (std::size_t i = 1; i < frames.size(); ++i) {
    if (writer->Add(*frames[i]) != Ok) std::abort();
  }
  if (writer->Finish(file) != Ok) std::abort();
  return file;
}

void CheckSameFrame(const GpBitmap& back, const GpBitmap& frame) {
  if (back.Width() != frame.Width() || back.Height() != frame.Height()) std::abort();
  for (INT y = 0; y < frame.Height(); ++y) {
    for (INT x = 0; x < frame.Width(); ++x) {
      if (back.Palette().at(back.Row(y)[x]) != frame.Palette().at(frame.Row(y)[x])) std::abort();
    }
  }
  for (const PROPID id : {PropertyTagFramePlacement, PropertyTagFrameDelay, PropertyTagFrameDisposal}) {
    const std::span<const BYTE> a = BytesOf(back.Properties(), id);
    const std::span<const BYTE> b = BytesOf(frame.Properties(), id);
    if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) std::abort();
  }
}

void CheckRoundTrip(const codecs::DecodedFrames& frames) {
  codecs::DecodedFrames back;
  if (codecs::DecodeGif(Encode(frames), Gdiplus::EngineLimits{}, back) != codecs::Refusal::None) std::abort();
  if (back.size() != frames.size()) std::abort();
  for (std::size_t i = 0; i < frames.size(); ++i) CheckSameFrame(*back[i], *frames[i]);
  const auto loops = ShortOf(frames[0]->Properties(), PropertyTagLoopCount);
  if (ShortOf(back[0]->Properties(), PropertyTagLoopCount) != loops) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A smaller cap keeps each run quick; the reader's checks are the same.
  constexpr EngineLimits kLimits{.maxPixels = std::int64_t{1} << 20};
  codecs::DecodedFrames frames;
  if (codecs::DecodeGif(codecs::FileBytes(data, size), kLimits, frames) != codecs::Refusal::None) return 0;
  if (frames.empty()) std::abort();
  for (const auto& frame : frames) {
    if (frame->Format() != PixelFormat8bppIndexed) std::abort();
  }
  CheckRoundTrip(frames);
  return 0;
}
