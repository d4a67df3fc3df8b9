/*
 * Sets and reads the palette of an 8-bit bitmap through the flat API, checking the reported sizes,
 * the copies made in both directions and the refusals. The fixture makes a new bitmap with an
 * empty palette for each test. Reading goes in two steps: ask for the size in bytes, then pass a
 * buffer of at least that size. PaletteBuffer gives the variable-length record a fixed home with
 * room for the largest palette.
 */
#include "EngineSession.h"

#include "gdiplus/GdiplusFlat.h"
#include "gdiplus/GpBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// Room for a palette record of up to 256 entries, as callers keep it.
struct PaletteBuffer {
  // The fields have to keep the order and types of ColorPalette, because Get() reinterprets this
  // object as one. ColorPalette itself declares room for a single entry; the rest follow it in
  // memory.
  UINT Flags;
  UINT Count;
  ARGB Entries[256];
  ColorPalette* Get() { return reinterpret_cast<ColorPalette*>(this); }
};

class Palettes : public gdiplus_test::WithEngine {
 protected:
  void SetUp() override {
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat8bppIndexed, nullptr, &bitmap_), Ok);
  }
  void TearDown() override { GdipDisposeImage(bitmap_); }

  INT PaletteSize() {
    // A start value that no size can equal, so a call that leaves it unset is noticed.
    INT size = -1;
    EXPECT_EQ(GdipGetImagePaletteSize(bitmap_, &size), Ok);
    return size;
  }

  GpBitmap* bitmap_ = nullptr;
};

TEST_F(Palettes, SizeIsTheRecordWithItsEntries) {
  EXPECT_EQ(PaletteSize(), static_cast<INT>(sizeof(ColorPalette)));  // empty, still room for the record

  PaletteBuffer palette{};
  for (const UINT count : {1u, 2u, 16u, 256u}) {
    palette.Count = count;
    ASSERT_EQ(GdipSetImagePalette(bitmap_, palette.Get()), Ok);
    // The record already contains one entry, hence count - 1: with 4-byte fields, 16 entries take
    // 12 + 15 * 4 = 72 bytes and 256 take 1032.
    EXPECT_EQ(PaletteSize(), static_cast<INT>(sizeof(ColorPalette) + (count - 1) * sizeof(ARGB))) << count;
  }
  EXPECT_EQ(sizeof(ColorPalette) + 255 * sizeof(ARGB), sizeof(PaletteBuffer));
}

TEST_F(Palettes, SetThenGetRoundTripsFlagsAndEntries) {
  PaletteBuffer in{};
  in.Flags = PaletteFlagsHasAlpha;
  in.Count = 3;
  in.Entries[0] = 0xFF102030;
  in.Entries[1] = 0x00FFFFFF;
  in.Entries[2] = 0x80000001;
  ASSERT_EQ(GdipSetImagePalette(bitmap_, in.Get()), Ok);
  in.Entries[0] = 0;  // the bitmap holds its own copy

  PaletteBuffer out;
  // Fills the buffer with a known byte, so that entry 3, just past the three that were set, shows
  // whether the read wrote too far.
  std::memset(&out, 0xAB, sizeof out);
  ASSERT_EQ(GdipGetImagePalette(bitmap_, out.Get(), PaletteSize()), Ok);
  EXPECT_EQ(out.Flags, static_cast<UINT>(PaletteFlagsHasAlpha));
  ASSERT_EQ(out.Count, 3u);
  EXPECT_EQ(out.Entries[0], 0xFF102030u);
  EXPECT_EQ(out.Entries[1], 0x00FFFFFFu);
  EXPECT_EQ(out.Entries[2], 0x80000001u);
  EXPECT_EQ(out.Entries[3], 0xABABABABu);  // nothing written past the entries
}

TEST_F(Palettes, SetKeepsAtMost256Entries) {
  // A record that claims more entries than a palette can hold: only the
  // first 256 are read.
  std::vector<UINT> record(2 + 300);
  record[0] = 0;
  record[1] = 300;
  // All 300 entries really exist, so the claimed count stays within the vector. Each entry carries
  // its index, which lets the last one kept be recognised as 255 (0xFF).
  for (UINT i = 0; i < 300; ++i) record[2 + i] = 0xFF000000u | i;
  ASSERT_EQ(GdipSetImagePalette(bitmap_, reinterpret_cast<const ColorPalette*>(record.data())), Ok);
  EXPECT_EQ(PaletteSize(), static_cast<INT>(sizeof(PaletteBuffer)));

  PaletteBuffer out{};
  ASSERT_EQ(GdipGetImagePalette(bitmap_, out.Get(), sizeof out), Ok);
  EXPECT_EQ(out.Count, 256u);
  EXPECT_EQ(out.Entries[255], 0xFF0000FFu);
}

TEST_F(Palettes, SmallBuffersAndNullPointersAreRefused) {
  PaletteBuffer palette{};
  palette.Count = 16;
  ASSERT_EQ(GdipSetImagePalette(bitmap_, palette.Get()), Ok);
  // One byte short of the 16 entries is enough to be refused; the buffer's real capacity is larger
  // and plays no part.
  EXPECT_EQ(GdipGetImagePalette(bitmap_, palette.Get(), PaletteSize() - 1), InvalidParameter);
  EXPECT_EQ(GdipGetImagePalette(bitmap_, nullptr, PaletteSize()), InvalidParameter);
  EXPECT_EQ(GdipSetImagePalette(bitmap_, nullptr), InvalidParameter);
  EXPECT_EQ(GdipGetImagePaletteSize(bitmap_, nullptr), InvalidParameter);
}

TEST_F(Palettes, AnEmptyPaletteIsReadAsACountOfZero) {
  PaletteBuffer out{};
  // A non-zero start, so the 0 below must have been written by the call.
  out.Count = 99;
  ASSERT_EQ(GdipGetImagePalette(bitmap_, out.Get(), PaletteSize()), Ok);
  EXPECT_EQ(out.Count, 0u);
}

}  // namespace
