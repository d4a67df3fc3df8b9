/*
 * Checks the list of image encoders: its order, ids and texts, its layout in memory, and the
 * arguments it refuses. The fixture first asks for the count and byte size and allocates a buffer
 * to match; each test then calls GetImageEncoders itself to fill it. The list is one block, with
 * pointers in the records at its front leading to strings further back. The buffer must therefore
 * outlive every use of those texts.
 */
#include "EngineSession.h"

#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Gdiplus;

// The encoder ids differ only in their first field, so the rest is written once here.
constexpr CLSID EncoderClsid(std::uint32_t first) {
  return CLSID{first, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
}
constexpr GUID FormatId(std::uint32_t first) {
  return GUID{first, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
}

struct ExpectedEncoder {
  CLSID clsid;
  GUID formatId;
  std::u16string extensions;
  std::u16string mimeType;
  std::u16string description;
};

// Compared by index with the records returned, so the order of these rows is part of what is
// tested.
const ExpectedEncoder kExpected[] = {
    {EncoderClsid(0x557CF400), FormatId(0xB96B3CAB), u"*.BMP;*.DIB;*.RLE", u"image/bmp", u"BMP"},
    {EncoderClsid(0x557CF401), FormatId(0xB96B3CAE), u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", u"JPEG"},
    {EncoderClsid(0x557CF402), FormatId(0xB96B3CB0), u"*.GIF", u"image/gif", u"GIF"},
    {EncoderClsid(0x557CF406), FormatId(0xB96B3CAF), u"*.PNG", u"image/png", u"PNG"},
};

class EncoderList : public gdiplus_test::WithEngine {
 protected:
  void SetUp() override {
    // The engine is already running here, because the base class starts it in its constructor,
    // before SetUp.
    ASSERT_EQ(GetImageEncodersSize(&count_, &size_), Ok);
    // Elements of max_align_t give the records suitable alignment, which a byte array need not.
    // The division rounds down and the 1 makes up for it: with 32-byte elements, a size of 100
    // gives 100 / 32 + 1 = 4 elements, or 128 bytes.
    buffer_.reset(new std::max_align_t[size_ / sizeof(std::max_align_t) + 1]);
  }
  ImageCodecInfo* Records() { return reinterpret_cast<ImageCodecInfo*>(buffer_.get()); }
  const BYTE* Begin() { return reinterpret_cast<const BYTE*>(buffer_.get()); }

  UINT count_ = 0;
  UINT size_ = 0;
  std::unique_ptr<std::max_align_t[]> buffer_;
};

// Counts the terminating zero too: "BMP" takes 4 units, which is 8 bytes.
std::u16string::size_type TextUnits(const WCHAR* text) { return std::u16string(text).size() + 1; }

TEST_F(EncoderList, HoldsTheFourFormatsInOrderWithTheirIdsAndTexts) {
  ASSERT_EQ(count_, 4u);
  ASSERT_EQ(GetImageEncoders(count_, size_, Records()), Ok);
  for (UINT i = 0; i < count_; ++i) {
    SCOPED_TRACE(i);
    const ImageCodecInfo& info = Records()[i];
    EXPECT_EQ(info.Clsid, kExpected[i].clsid);
    EXPECT_EQ(info.FormatID, kExpected[i].formatId);
    ASSERT_NE(info.FilenameExtension, nullptr);
    EXPECT_EQ(std::u16string(info.FilenameExtension), kExpected[i].extensions);
    ASSERT_NE(info.MimeType, nullptr);
    EXPECT_EQ(std::u16string(info.MimeType), kExpected[i].mimeType);
    ASSERT_NE(info.FormatDescription, nullptr);
    EXPECT_EQ(std::u16string(info.FormatDescription), kExpected[i].description);
    ASSERT_NE(info.CodecName, nullptr);
    // The codec name need only contain the format's description, so its full wording is left open.
    EXPECT_NE(std::u16string(info.CodecName).find(kExpected[i].description), std::u16string::npos);
  }
}

// The records come first, then every string, and the reported size is
// exactly what they fill.
TEST_F(EncoderList, StringsFollowTheRecordsAndFillTheReportedSize) {
  ASSERT_EQ(GetImageEncoders(count_, size_, Records()), Ok);
  const BYTE* stringsBegin = Begin() + count_ * sizeof(ImageCodecInfo);
  const BYTE* end = Begin() + size_;
  std::size_t stringBytes = 0;
  for (UINT i = 0; i < count_; ++i) {
    const ImageCodecInfo& info = Records()[i];
    EXPECT_EQ(info.DllName, nullptr);
    for (const WCHAR* text : {info.CodecName, info.FormatDescription, info.FilenameExtension, info.MimeType}) {
      const auto* bytes = reinterpret_cast<const BYTE*>(text);
      const std::size_t length = TextUnits(text) * sizeof(WCHAR);
      EXPECT_GE(bytes, stringsBegin);
      EXPECT_LE(bytes + length, end);
      stringBytes += length;
    }
  }
  // The lengths must add up to the reported size exactly: padding between strings would make the
  // sum too small, and two fields sharing one string would make it too large.
  EXPECT_EQ(count_ * sizeof(ImageCodecInfo) + stringBytes, size_);
}

// Count and size must both match exactly. Larger values are refused as well as smaller ones, even
// by a single record or one 2-byte character.
TEST_F(EncoderList, AWrongCountOrSizeIsRefused) {
  EXPECT_EQ(GetImageEncoders(count_ - 1, size_, Records()), InvalidParameter);
  EXPECT_EQ(GetImageEncoders(count_ + 1, size_, Records()), InvalidParameter);
  EXPECT_EQ(GetImageEncoders(count_, size_ - 1, Records()), InvalidParameter);
  EXPECT_EQ(GetImageEncoders(count_, size_ + 2, Records()), InvalidParameter);
  EXPECT_EQ(GetImageEncoders(count_, size_, nullptr), InvalidParameter);
  UINT count = 0;
  EXPECT_EQ(GetImageEncodersSize(nullptr, &size_), InvalidParameter);
  EXPECT_EQ(GetImageEncodersSize(&count, nullptr), InvalidParameter);
}

}  // namespace
