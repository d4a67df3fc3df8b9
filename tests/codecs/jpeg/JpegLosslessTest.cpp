// Trims of JPEG files whose left and top lie on the file's grid of coding
// units keep the quantised coefficients of every kept block; other trims,
// and crops whose pixels changed (or whose file changed) before the save,
// are coded anew. The files are written here with libjpeg; the
// coefficients are read back with libjpeg.
#include "Draw/Image.h"
#include "app/trim/TrimImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

// Compares the quantised coefficients of a JPEG before and after a trim, so a single changed value
// in a kept block shows up. WriteJpeg makes a source from a Coding and the fixture stores it in a
// temporary folder. The trim then runs either through TrimImageFileTo and TrimImageFile, or step
// by step through Load, Crop and Save where a test has to change something in between.
// ReadCoefficients reads both files back and KeepsBlocks matches them block by block at the crop's
// offset. Tests that paint a bitmap look at a decoded pixel instead, and the last test compares
// metadata segments.
struct ThrowingErrors {
  // Must stay the first member: libjpeg only knows a pointer to pub, and JumpBack casts that
  // pointer back to the whole struct to reach jump.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump lands in the setjmp of WriteJpeg or
// ReadCoefficients, which destroys the libjpeg object and throws from C++ code, so no exception
// has to pass through libjpeg's C frames.
void JumpBack(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ThrowingErrors*>(cinfo->err)->jump, 1); }

// How a test file is coded.
struct Coding {
  int components = 3;  // 3 YCbCr, 1 gray
  // Used for colour only; chroma stays at 1x1. Together the factors set the coding unit and so the
  // grid: 2x2 gives units of 16x16 pixels, 2x1 gives 16x8 and 1x1 gives 8x8.
  int h = 2;           // luma sampling factors
  int v = 2;
  bool progressive = false;
  unsigned orientation = 0;  // an EXIF orientation, none when 0
  bool arithmetic = false;
};

// An APP1 EXIF block that holds one orientation.
Bytes ExifWithOrientation(unsigned orientation) {
  // The block is fixed except for the one byte that takes the orientation. The cast keeps the low
  // eight bits, enough for EXIF's values 1 to 8.
  Bytes exif = {'E', 'x',  'i',  'f', 0,
                0,   'I',  'I',  42,  0,
                8,   0,    0,    0,   1,
                0,   0x12, 0x01, 3,   0,
                1,   0,    0,    0,   static_cast<unsigned char>(orientation),
                0,   0,    0,    0,   0,
                0,   0};
  return exif;
}

// A picture with detail in every block, so that coding its pixels again
// gives other coefficients.
Bytes WriteJpeg(int width, int height, const Coding& coding, unsigned seed = 12345) {
  jpeg_compress_struct cinfo{};
  ThrowingErrors errors{};
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JumpBack;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Returns 0 on the direct call and 1 when JumpBack arrives. It has to run before the first
  // libjpeg call, since any of them may report an error.
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    throw std::runtime_error("libjpeg failed to write the test file");
  }
  jpeg_create_compress(&cinfo);
  // With a null buffer libjpeg allocates the output itself and enlarges it as needed; the memory
  // is the caller's to free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = coding.components;
  cinfo.in_color_space = coding.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // Needs in_color_space to be set already, and turns RGB into YCbCr coding. It also resets the
  // sampling factors and the coding mode, so the choices from coding have to follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  if (coding.components == 3) {
    cinfo.comp_info[0].h_samp_factor = coding.h;
    cinfo.comp_info[0].v_samp_factor = coding.v;
  }
  if (coding.progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = coding.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  if (coding.orientation != 0) {
    const Bytes exif = ExifWithOrientation(coding.orientation);
    // Extra markers are accepted only after jpeg_start_compress and before the first scanline.
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned int>(exif.size()));
  }
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * coding.components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The seed runs on across samples and rows, so each sample gets its own noise of 0 to 47 on
      // top of a slope. At x = 10, y = 5 and the second channel the value is 30 + 10 + 40 plus
      // noise, 80 to 127. Another starting seed gives another picture of the same size and coding.
      seed = seed * 1103515245u + 12345u;
      const int x = static_cast<int>(i) / coding.components;
      row[i] = static_cast<JSAMPLE>((x * 3 + y * 2 + static_cast<int>(i % 3) * 40 + (seed >> 16) % 48) & 0xFF);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // buffer and size hold their final values only once jpeg_finish_compress has run. The bytes are
  // copied before the free, because jpeg_destroy_compress does not release this buffer.
  Bytes file(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return file;
}

// A file's quantised coefficients, each component's blocks row by row, and
// its frame.
struct Component {
  int widthInBlocks = 0;
  int heightInBlocks = 0;
  int h = 0;
  int v = 0;
  std::vector<JCOEF> blocks;  // DCTSIZE2 a block
  std::vector<UINT16> quantisation;

  // There is no range check: column and row must lie below widthInBlocks and heightInBlocks.
  const JCOEF* Block(int column, int row) const {
    return blocks.data() + (static_cast<std::size_t>(row) * widthInBlocks + column) * DCTSIZE2;
  }
};
struct Coefficients {
  int width = 0;
  int height = 0;
  bool progressive = false;
  bool arithmetic = false;
  std::vector<Component> components;
};

// Undoes only the entropy coding, with no dequantisation and no inverse transform, so the integers
// are the ones stored in the file and can be compared exactly, whether it is baseline, progressive
// or arithmetic coded. Throws std::runtime_error when libjpeg reports an error.
Coefficients ReadCoefficients(const Bytes& file) {
  jpeg_decompress_struct cinfo{};
  ThrowingErrors errors{};
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JumpBack;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    throw std::runtime_error("libjpeg failed to read the file");
  }
  jpeg_create_decompress(&cinfo);
  // The source manager reads straight from file without copying, so file must outlive the
  // decompression.
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  Coefficients out;
  out.width = static_cast<int>(cinfo.image_width);
  out.height = static_cast<int>(cinfo.image_height);
  out.progressive = cinfo.progressive_mode != 0;
  out.arithmetic = cinfo.arith_code != 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& info = cinfo.comp_info[c];
    Component component;
    // Counts the blocks that cover the component, without those that only pad the last coding
    // unit. With a width of 203 and 4:2:0, luma has 26 blocks across and chroma 13.
    component.widthInBlocks = static_cast<int>(info.width_in_blocks);
    component.heightInBlocks = static_cast<int>(info.height_in_blocks);
    component.h = info.h_samp_factor;
    component.v = info.v_samp_factor;
    // quant_table is set only when the component's first scan starts, so it is read after
    // jpeg_read_coefficients. The values are copied because libjpeg's memory goes away with cinfo.
    component.quantisation.assign(info.quant_table->quantval, info.quant_table->quantval + DCTSIZE2);
    for (JDIMENSION row = 0; row < info.height_in_blocks; ++row) {
      JBLOCKARRAY blocks =
          (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], row, 1, FALSE);
      // The blocks of one row lie next to each other, so the row is copied as one run of
      // width_in_blocks * 64 values. The pointer holds only until the next access to the virtual
      // array.
      const JCOEF* first = blocks[0][0];
      component.blocks.insert(component.blocks.end(), first, first + info.width_in_blocks * DCTSIZE2);
    }
    out.components.push_back(std::move(component));
  }
  // Releases the coefficient arrays, so all blocks must have been copied by now.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// Whether every block of the crop is the source's block at the crop's
// place (left and top in pixels, on the source's grid), with the same
// tables and sampling.
::testing::AssertionResult KeepsBlocks(const Coefficients& source, const Coefficients& crop, int left, int top) {
  // Checked first because the loop below indexes the crop's components by the source's count.
  if (crop.components.size() != source.components.size()) return ::testing::AssertionFailure() << "components";
  // The largest factors over all components give the coding unit's size in pixels, maxH * 8 by
  // maxV * 8.
  int maxH = 1;
  int maxV = 1;
  for (const Component& c : source.components) {
    maxH = std::max(maxH, c.h);
    maxV = std::max(maxV, c.v);
  }
  for (std::size_t i = 0; i < source.components.size(); ++i) {
    const Component& from = source.components[i];
    const Component& to = crop.components[i];
    if (to.h != from.h || to.v != from.v || to.quantisation != from.quantisation) {
      return ::testing::AssertionFailure() << "component " << i << " has other sampling or tables";
    }
    // The division comes first, to count whole coding units, and is then scaled to this
    // component's blocks. With 4:2:0 and left = 32 that is 2 units: 4 luma blocks but 2 chroma
    // blocks.
    const int columnShift = left / (maxH * DCTSIZE) * from.h;
    const int rowShift = top / (maxV * DCTSIZE) * from.v;
    // Runs over the crop's blocks, so a partly visible block at the right or bottom edge must
    // match in full as well, hidden pixels included.
    for (int row = 0; row < to.heightInBlocks; ++row) {
      for (int column = 0; column < to.widthInBlocks; ++column) {
        if (std::memcmp(to.Block(column, row), from.Block(column + columnShift, row + rowShift),
                        DCTSIZE2 * sizeof(JCOEF)) != 0) {
          return ::testing::AssertionFailure() << "component " << i << " block " << column << "," << row << " differs";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

Base_ns::String_cl Text(const fs::path& path) { return Base_ns::String_cl(test_support::Wide(path)); }

class JpegLosslessTrim : public ::testing::Test {
 protected:
  // The name is fixed, so a second call in the same test replaces the first file. Read what is
  // needed from the first one before calling again.
  fs::path Source(int width, int height, const Coding& coding) {
    const fs::path path = temp_ / "source.jpg";
    WriteFileBytes(path, WriteJpeg(width, height, coding));
    return path;
  }
  // A trim of source into a copy, as vorlane-trim -o writes it.
  Bytes TrimmedCopy(const fs::path& source, const TrimMargins& margins) {
    // The counter gives each copy its own name, so several trims in one test do not overwrite each
    // other.
    const fs::path output = temp_ / ("copy" + std::to_string(copies_++) + ".jpg");
    TrimImageFileTo(Text(source), Text(output), margins);
    return ReadFileBytes(output);
  }

  test_support::TempDir temp_;
  int copies_ = 0;
};

struct GridCase {
  const char* name;
  Coding coding;
  TrimMargins margins;  // top, bottom, left, right
  bool lossless;
};

class JpegLosslessGrid : public JpegLosslessTrim, public ::testing::WithParamInterface<GridCase> {};

TEST_P(JpegLosslessGrid, KeepsTheBlocksExactlyWhenTheCropStartsOnTheGrid) {
  const GridCase& c = GetParam();
  // Neither side is a multiple of 8: 203 is 12 * 16 + 11 and 157 is 9 * 16 + 13. The source
  // therefore ends in partial units at the right and the bottom.
  const fs::path source = Source(203, 157, c.coding);
  const Coefficients before = ReadCoefficients(ReadFileBytes(source));
  const Coefficients after = ReadCoefficients(TrimmedCopy(source, c.margins));
  // The sizes are asserted before the blocks are compared, because a crop larger than expected
  // would make KeepsBlocks read past the source's blocks.
  ASSERT_EQ(after.width, 203 - c.margins.left - c.margins.right);
  ASSERT_EQ(after.height, 157 - c.margins.top - c.margins.bottom);
  // Expected for every case: the output is sequential and Huffman coded even when the source is
  // progressive or arithmetic coded.
  EXPECT_FALSE(after.progressive);
  EXPECT_FALSE(after.arithmetic);
  // In the cases that are not lossless, left and top are below 16, so rounding down to 16 gives 0
  // and the crop is compared with the source's first blocks. Margins of 10 and 5, for example,
  // both become 0.
  if (c.lossless) {
    EXPECT_TRUE(KeepsBlocks(before, after, c.margins.left, c.margins.top));
  } else {
    // Coded anew from pixels shifted off the grid.
    EXPECT_FALSE(KeepsBlocks(before, after, c.margins.left - c.margins.left % 16, c.margins.top - c.margins.top % 16));
  }
}

constexpr Coding k420{3, 2, 2};
constexpr Coding k444{3, 1, 1};
constexpr Coding k422{3, 2, 1};
constexpr Coding kGray{1, 1, 1};
constexpr Coding k420Progressive{3, 2, 2, true};
// The 0 is the orientation, which stands between the progressive and arithmetic flags.
constexpr Coding k420Arithmetic{3, 2, 2, false, 0, true};

// Only top and left decide the outcome: 4:2:0 needs multiples of 16 both ways, 4:2:2 needs 16
// across and 8 down, 4:4:4 and gray need 8. Bottom and right take odd values such as 3 and 5 in
// lossless cases too. The names must be unique and alphanumeric, as GoogleTest builds test names
// from them.
INSTANTIATE_TEST_SUITE_P(Cases, JpegLosslessGrid,
                         ::testing::Values(GridCase{"Sampled420On16", k420, {16, 3, 32, 5}, true},
                                           GridCase{"Sampled420AtEightIsOffTheGrid", k420, {8, 0, 8, 0}, false},
                                           GridCase{"Sampled420OffTheGrid", k420, {10, 20, 5, 15}, false},
                                           GridCase{"Full444On8", k444, {8, 1, 24, 7}, true},
                                           GridCase{"Full444OffTheGrid", k444, {4, 0, 0, 0}, false},
                                           GridCase{"Sampled422On16By8", k422, {8, 0, 16, 2}, true},
                                           GridCase{"GrayOn8", kGray, {40, 9, 8, 1}, true},
                                           GridCase{
                                               "ProgressiveComesBackBaseline", k420Progressive, {16, 0, 0, 0}, true},
                                           GridCase{"ArithmeticComesBackHuffman", k420Arithmetic, {16, 0, 16, 0}, true},
                                           GridCase{"RightAndBottomOnly", k420, {0, 13, 0, 11}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JpegLosslessTrim, ZeroMarginsGiveBackTheSourceCoefficientsAndRepeatedTrimsLoseNothing) {
  const fs::path source = Source(203, 157, k420);
  const Coefficients original = ReadCoefficients(ReadFileBytes(source));
  const Bytes copy = TrimmedCopy(source, {0, 0, 0, 0});
  const Coefficients same = ReadCoefficients(copy);
  EXPECT_EQ(same.width, original.width);
  EXPECT_EQ(same.height, original.height);
  EXPECT_TRUE(KeepsBlocks(original, same, 0, 0));
  // KeepsBlocks visits only the blocks the copy has; comparing the whole vectors also catches
  // missing ones.
  for (std::size_t i = 0; i < original.components.size(); ++i) {
    EXPECT_EQ(same.components[i].blocks, original.components[i].blocks) << "component " << i;
  }

  // Six aligned trims in place, one after the other: the blocks that are
  // left are still the first file's.
  const fs::path file = temp_ / "again.jpg";
  WriteFileBytes(file, copy);
  // Each round takes 16 + 1 pixels off both directions. After six the picture is 101 x 55 and
  // starts at 96, 96 of the first file, still on the 16 pixel grid.
  for (int round = 0; round < 6; ++round) TrimImageFile(Text(file), {16, 1, 16, 1});
  const Coefficients trimmed = ReadCoefficients(ReadFileBytes(file));
  EXPECT_EQ(trimmed.width, 203 - 6 * 17);
  EXPECT_TRUE(KeepsBlocks(original, trimmed, 6 * 16, 6 * 16));
}

TEST_F(JpegLosslessTrim, AlignmentIsJudgedOnTheStoredSidesOfATurnedPhoto) {
  // Orientation 6 shows the stored left column at the top and the stored
  // top row at the right: shown top 16 and right 32 are stored left 16
  // and top 32. Shown left 5 is the stored bottom, where the grid does not
  // matter.
  Coding turned = k420;
  turned.orientation = 6;
  const fs::path source = Source(203, 157, turned);
  const Coefficients before = ReadCoefficients(ReadFileBytes(source));
  const Coefficients after = ReadCoefficients(TrimmedCopy(source, {16, 3, 5, 32}));
  // The stored width loses the shown top and bottom, 203 - 19 = 184, and the stored height loses
  // the shown right and left, 157 - 37 = 120.
  EXPECT_EQ(after.width, 203 - 16 - 3);
  EXPECT_EQ(after.height, 157 - 32 - 5);
  EXPECT_TRUE(KeepsBlocks(before, after, 16, 32));

  // The same margins on a photo shown as stored start off the grid.
  const fs::path upright = Source(203, 157, k420);
  const Coefficients plain = ReadCoefficients(ReadFileBytes(upright));
  EXPECT_FALSE(KeepsBlocks(plain, ReadCoefficients(TrimmedCopy(upright, {16, 3, 5, 32})), 0, 16));
}

// The road of a trim by hand, with a change between the load and the save.
class JpegLosslessChanged : public JpegLosslessTrim {
 protected:
  // Returns void because the ASSERT macros return from the function they stand in. All 64 pixels
  // of the locked area are written.
  static void PaintRedSquare(Gdiplus::Bitmap& bitmap) {
    Gdiplus::BitmapData data{};
    const Gdiplus::Rect area(0, 0, 8, 8);
    ASSERT_EQ(bitmap.LockBits(&area, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data), Gdiplus::Ok);
    constexpr std::array<BYTE, 4> kRed{0x00, 0x00, 0xFF, 0xFF};  // blue, green, red, alpha
    for (int y = 0; y < 8; ++y) {
      // The offset is signed because a stride may be negative, with rows stored from the bottom
      // up.
      auto* row = static_cast<BYTE*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride;
      for (int x = 0; x < 8; ++x) std::memcpy(row + 4 * x, kRed.data(), kRed.size());
    }
    ASSERT_EQ(bitmap.UnlockBits(&data), Gdiplus::Ok);
  }

  // The red of the saved file's first pixel; the green, to tell red from white.
  static std::pair<int, int> FirstPixel(const fs::path& file) {
    Draw_ns::BitmapHolder_cl holder;
    Draw_ns::Image_cl::Load(holder, Text(file));
    Gdiplus::BitmapData data{};
    const Gdiplus::Rect area(0, 0, 1, 1);
    holder.GetBitmap()->LockBits(&area, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data);
    const auto* pixel = static_cast<const BYTE*>(data.Scan0);
    // A 32bppARGB pixel lies in memory as blue, green, red, alpha, so red is byte 2 and green byte
    // 1. They are copied out before the unlock, after which Scan0 may no longer be used.
    const std::pair<int, int> redGreen{pixel[2], pixel[1]};
    holder.GetBitmap()->UnlockBits(&data);
    return redGreen;
  }

  // Starts on the 16 pixel grid and measures 187 x 141, so without a change in between the crop
  // would qualify for keeping its blocks.
  const RECT rect_{16, 16, 203, 157};
};

TEST_F(JpegLosslessChanged, ACropPaintedAfterItWasMadeIsCodedFromItsPixels) {
  const fs::path source = Source(203, 157, k420);
  const fs::path output = temp_ / "painted.jpg";
  {
    Draw_ns::BitmapHolder_cl loaded;
    Draw_ns::BitmapHolder_cl result;
    Draw_ns::Image_cl::Load(loaded, Text(source));
    Draw_ns::Image_cl::Crop(rect_, loaded, result);
    // The source bitmap goes before the crop is painted and saved, so Save has only result to work
    // from.
    loaded.DeleteBitmap();
    PaintRedSquare(*result.GetBitmap());
    Draw_ns::Image_cl::Save(Text(output), result);
  }
  const auto [red, green] = FirstPixel(output);
  // The limits leave room for coding loss. The source's own red at 16, 16 was written as 80 to
  // 127, so a file made from the old blocks would miss 200 by far.
  EXPECT_GT(red, 200);
  EXPECT_LT(green, 60);
}

TEST_F(JpegLosslessChanged, ASourcePaintedBeforeTheCropIsCodedFromItsPixels) {
  const fs::path source = Source(203, 157, k420);
  const fs::path output = temp_ / "painted.jpg";
  {
    Draw_ns::BitmapHolder_cl loaded;
    Draw_ns::BitmapHolder_cl result;
    Draw_ns::Image_cl::Load(loaded, Text(source));
    PaintRedSquare(*loaded.GetBitmap());
    // The whole picture, so the crop starts on the grid and nothing but the paint calls for coding
    // anew.
    const RECT whole{0, 0, 203, 157};
    Draw_ns::Image_cl::Crop(whole, loaded, result);
    loaded.DeleteBitmap();
    Draw_ns::Image_cl::Save(Text(output), result);
  }
  const auto [red, green] = FirstPixel(output);
  EXPECT_GT(red, 200);
  EXPECT_LT(green, 60);
}

TEST_F(JpegLosslessChanged, ASourceFileRewrittenBeforeTheSaveIsNotRead) {
  const fs::path source = Source(203, 157, k420);
  const Coefficients original = ReadCoefficients(ReadFileBytes(source));
  const fs::path output = temp_ / "copy.jpg";
  {
    Draw_ns::BitmapHolder_cl loaded;
    Draw_ns::BitmapHolder_cl result;
    Draw_ns::Image_cl::Load(loaded, Text(source));
    Draw_ns::Image_cl::Crop(rect_, loaded, result);
    loaded.DeleteBitmap();
    // Another picture of the same size and coding takes the file's place.
    WriteFileBytes(source, WriteJpeg(203, 157, k420, 999));
    // result still holds pixels of the first file. Taking blocks from the path now would save a
    // picture that was never loaded.
    Draw_ns::Image_cl::Save(Text(output), result);
  }
  const Coefficients saved = ReadCoefficients(ReadFileBytes(output));
  // Both comparisons are needed: the first rules out blocks from the new file, the second blocks
  // kept from the old one, which leaves coding from pixels.
  EXPECT_FALSE(KeepsBlocks(ReadCoefficients(ReadFileBytes(source)), saved, 16, 16)) << "the new file's blocks";
  EXPECT_FALSE(KeepsBlocks(original, saved, 16, 16)) << "coded anew from the crop's pixels";
  EXPECT_EQ(saved.width, 187);
}

// The APPn and COM segments before the first scan, each its marker and
// payload, and the bytes after the end of the image.
struct Segments {
  std::vector<std::pair<int, Bytes>> segments;
  Bytes trailer;
  // Compares markers, payloads, their order and the trailer, so a segment that moved counts as a
  // difference.
  bool operator==(const Segments&) const = default;
};

Segments SegmentsOf(const Bytes& file) {
  Segments out;
  // Skips the two bytes of the start-of-image marker, which has no length field.
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const int marker = file[at + 1];
    // The big-endian length counts its own two bytes but not the marker. With a length of 16 the
    // payload is the 14 bytes from at + 4, and the next marker is at at + 18.
    const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
    // Stops at the start of scan, since the entropy-coded data behind it has no length to step
    // over.
    if (marker == 0xDA) break;
    if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {
      out.segments.emplace_back(marker, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                              file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length)));
    }
    at += 2 + length;
  }
  // Searches backwards for the last end-of-image marker and does not go back past at, so the end
  // marker of a thumbnail inside an EXIF segment is not taken for the file's. The trailer stays
  // empty when nothing follows the marker or none is found.
  for (std::size_t end = file.size(); end >= at + 2; --end) {
    if (file[end - 2] == 0xFF && file[end - 1] == 0xD9) {
      out.trailer.assign(file.begin() + static_cast<std::ptrdiff_t>(end), file.end());
      break;
    }
  }
  return out;
}

TEST_F(JpegLosslessChanged, APhonePhotoKeepsTheMetadataACodedCropKeeps) {
  const fs::path source = fs::path(VORLANE_METADATA_FIXTURES) / "phone.jpg";
  // Left and top lie on the 16 pixel grid; the right and bottom edges cut off 3 and 5 pixels,
  // which does not affect it.
  const RECT stored{16, 16, 157, 115};  // the fixture is 160 x 120, 4:2:0
  // Both files come from the same load and crop and differ only in the write lock, so any
  // difference in metadata must come from the way Save codes the picture.
  const auto save = [&](const fs::path& output, bool touch) {
    Draw_ns::BitmapHolder_cl loaded;
    Draw_ns::BitmapHolder_cl result;
    Draw_ns::Image_cl::Load(loaded, Text(source));
    Draw_ns::Image_cl::Crop(stored, loaded, result);
    loaded.DeleteBitmap();
    if (touch) {  // a lock for writing, nothing written: coded anew all the same
      Gdiplus::BitmapData data{};
      const Gdiplus::Rect area(0, 0, 1, 1);
      ASSERT_EQ(result.GetBitmap()->LockBits(&area, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data),
                Gdiplus::Ok);
      ASSERT_EQ(result.GetBitmap()->UnlockBits(&data), Gdiplus::Ok);
    }
    Draw_ns::Image_cl::Save(Text(output), result);
  };
  const fs::path lossless = temp_ / "lossless.jpg";
  const fs::path coded = temp_ / "coded.jpg";
  save(lossless, false);
  save(coded, true);
  const Coefficients original = ReadCoefficients(ReadFileBytes(source));
  // These two checks show that the files really took different ways; otherwise the equal segments
  // below would prove nothing.
  EXPECT_TRUE(KeepsBlocks(original, ReadCoefficients(ReadFileBytes(lossless)), 16, 16));
  EXPECT_FALSE(KeepsBlocks(original, ReadCoefficients(ReadFileBytes(coded)), 16, 16));
  const Segments kept = SegmentsOf(ReadFileBytes(lossless));
  EXPECT_EQ(kept, SegmentsOf(ReadFileBytes(coded)));
  // Guards against both files having lost their metadata alike, which would also compare equal.
  EXPECT_GE(kept.segments.size(), 3u) << "JFIF, EXIF and the profile at least";
}

}  // namespace
