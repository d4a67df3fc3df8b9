#include "gdiplus/CodecTable.h"

#include "gdiplus/EightBitCopy.h"

namespace Gdiplus::engine {
namespace {

// The encoder class ids and image format ids of the four formats share
// everything but their first field.
constexpr CLSID EncoderClsid(std::uint32_t data1) {
  return CLSID{data1, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
}
constexpr GUID ImageFormatId(std::uint32_t data1) {
  return GUID{data1, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
}

// A decoder that reads the file until its last pixel.
template <codecs::Refusal (*kDecode)(codecs::FileBytes, const EngineLimits&, std::unique_ptr<GpBitmap>&)>
codecs::Refusal ReadingToTheEnd(codecs::FileInput& file, const EngineLimits& limits, std::unique_ptr<GpBitmap>& out) {
  // The decoder is a template argument, so each instantiation is a plain function whose address
  // fits Codec::decode.
  return kDecode(file.Bytes(), limits, out);
}

// An encoder of a format of 8 bits a sample, handed a bitmap of 16-bit
// samples as its 8-bit copy.
template <Status (*kEncode)(const GpBitmap&, std::vector<BYTE>&)>
Status AtEightBits(const GpBitmap& bitmap, std::vector<BYTE>& out) {
  if (!HasSixteenBitSamples(bitmap.Format())) return kEncode(bitmap, out);
  std::unique_ptr<GpBitmap> copy;
  if (const Status status = EightBitCopy(bitmap, copy); status != Ok) return status;
  return kEncode(*copy, out);
}

using image_formats::FormatOfCodec;

const Codec kCodecs[] = {
    {EncoderClsid(0x557CF400), ImageFormatId(0xB96B3CAB), FormatOfCodec("bmp"), codecs::IsBmp, codecs::ProbeBmp,
     ReadingToTheEnd<codecs::DecodeBmp>, AtEightBits<codecs::EncodeBmp>},
    {EncoderClsid(0x557CF401), ImageFormatId(0xB96B3CAE), FormatOfCodec("jpeg"), codecs::IsJpeg, codecs::ProbeJpeg,
     codecs::DecodeJpeg, AtEightBits<codecs::EncodeJpeg>, nullptr, nullptr, codecs::JpegCropGrid,
     codecs::EncodeJpegCrop},
    {EncoderClsid(0x557CF402), ImageFormatId(0xB96B3CB0), FormatOfCodec("gif"), codecs::IsGif, codecs::ProbeGif,
     nullptr, AtEightBits<codecs::EncodeGif>, codecs::DecodeGif, codecs::StartGifFrames},
    {EncoderClsid(0x557CF406), ImageFormatId(0xB96B3CAF), FormatOfCodec("png"), codecs::IsPng, codecs::ProbePng,
     codecs::DecodePng, codecs::EncodePng},
};

}  // namespace

std::span<const Codec> CodecTable() { return kCodecs; }

const Codec* FindCodecByClsid(const CLSID& clsid) {
  for (const Codec& codec : kCodecs) {
    if (codec.clsid == clsid) return &codec;
  }
  return nullptr;
}

const Codec* FindCodecByContent(codecs::FileBytes file) {
  for (const Codec& codec : kCodecs) {
    // The first row that accepts the bytes wins.
    if (codec.isFormat(file)) return &codec;
  }
  return nullptr;
}

}  // namespace Gdiplus::engine
