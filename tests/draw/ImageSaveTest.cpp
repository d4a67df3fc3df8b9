// Saving to real files in a temporary folder, and the choice of encoder.
#include "Draw/Image.h"
#include "Draw/ScratchBuffer.h"

#include "draw/DrawTestSupport.h"
#include "support/ScopedSaveFailure.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace {

using Draw_ns::BitmapHolder_cl;
using Draw_ns::Image_cl;
using draw_test::MakeBitmap;
using draw_test::Palette;
using draw_test::PathText;
using draw_test::Pixels;
using draw_test::RaisedBy;
using draw_test::ReadPalette;
using draw_test::ReadPixels;
namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

// An extension as a caller would pass it, dot included, with the MIME type of the encoder it
// should lead to.
struct ExtensionCase {
  const char* name;
  std::u16string extension;
  std::optional<std::u16string> mimeType;  // none: no encoder
};
void PrintTo(const ExtensionCase& value, std::ostream* out) { *out << value.name; }

class FindEncoderTest : public testing::TestWithParam<ExtensionCase> {
 protected:
  // No test body reads this member. It is there for its lifetime alone, which spans the whole test
  // and so the calls that list the encoders.
  BitmapHolder_cl engineRunning;
};

TEST_P(FindEncoderTest, ChoosesTheFirstEncoderListingTheExtension) {
  UINT count = 0;
  // The ImageCodecInfo entries stand at the front of this buffer and point to strings further
  // along in it, so the buffer must stay alive and unmoved while the entries are in use.
  const std::vector<BYTE> list = draw_test::EncoderList(count);
  const CLSID found = Image_cl::FindEncoderClsid(GetParam().extension.c_str(),
                                                 reinterpret_cast<const Gdiplus::ImageCodecInfo*>(list.data()), count);
  // An extension that no encoder lists is answered with an all-zero CLSID, not with an error; Save
  // has to turn that into one.
  const CLSID expected = GetParam().mimeType ? draw_test::EncoderClsid(*GetParam().mimeType) : CLSID{};
  EXPECT_TRUE(found == expected);
}

// Letter case does not matter, but the match must cover the whole extension with its dot: .jp is
// too short for .jpg and .jpgx too long, while jpg without a dot, a lone dot and the empty string
// find nothing.
INSTANTIATE_TEST_SUITE_P(
    Draw, FindEncoderTest,
    testing::Values(ExtensionCase{"jpg", u".jpg", u"image/jpeg"}, ExtensionCase{"JPG", u".JPG", u"image/jpeg"},
                    ExtensionCase{"Jpg", u".Jpg", u"image/jpeg"}, ExtensionCase{"jpeg", u".jpeg", u"image/jpeg"},
                    ExtensionCase{"jfif", u".jfif", u"image/jpeg"}, ExtensionCase{"bmp", u".bmp", u"image/bmp"},
                    ExtensionCase{"Dib", u".Dib", u"image/bmp"}, ExtensionCase{"gif", u".gif", u"image/gif"},
                    ExtensionCase{"png", u".PnG", u"image/png"}, ExtensionCase{"Empty", u"", std::nullopt},
                    ExtensionCase{"DotOnly", u".", std::nullopt}, ExtensionCase{"NoDot", u"jpg", std::nullopt},
                    ExtensionCase{"Prefix", u".jp", std::nullopt}, ExtensionCase{"Longer", u".jpgx", std::nullopt},
                    ExtensionCase{"Unknown", u".tif", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first CLSID field carries the id, and the rest stays zero. Ids must not be 0, since
// that is what the tests read as nothing found. The pattern pointer is stored as given, so the
// text has to outlive the result.
Gdiplus::ImageCodecInfo Encoder(std::uint32_t id, const WCHAR* patterns) {
  Gdiplus::ImageCodecInfo info{};
  info.Clsid.Data1 = id;
  info.FilenameExtension = patterns;
  return info;
}

TEST(FindEncoderClsidTest, SplitsAtSemicolonsAndFoldsOnlyAToZ) {
  // The order matters. The first entry has no pattern list at all and must be passed over, the
  // second and third both list .AB so that the earlier one has to win, and the fourth has a dot
  // and a separator ahead of its real extension.
  const Gdiplus::ImageCodecInfo encoders[] = {
      Encoder(1, nullptr),
      Encoder(2, u";;*.AB;;*.\u00C9X;"),
      Encoder(3, u"*.Q;*.AB"),
      Encoder(4, u"folder.z\\*.CD"),
  };
  const auto find = [&](const WCHAR* extension) { return Image_cl::FindEncoderClsid(extension, encoders, 4).Data1; };
  EXPECT_EQ(find(u".ab"), 2u) << "empty pieces skipped, the first match wins";
  EXPECT_EQ(find(u".q"), 3u);
  // The accented capital matches itself exactly, while the plain x is folded to match X.
  EXPECT_EQ(find(u".\u00C9x"), 2u);
  EXPECT_EQ(find(u".\u00E9x"), 0u) << "letters beyond A-Z keep their case";
  EXPECT_EQ(find(u".cd"), 4u) << "a piece's own extension, after its last separator";
  // The text after the first dot of the fourth entry is not its extension, so a search that
  // stopped at that dot would go wrong here.
  EXPECT_EQ(find(u".z\\*"), 0u);
  // With a count of 1 only the entry without patterns is looked at, although the next one in the
  // array would match.
  EXPECT_EQ(Image_cl::FindEncoderClsid(u".ab", encoders, 1).Data1, 0u) << "only count encoders are read";
}

class ImageSaveTest : public testing::Test {
 protected:
  test_support::TempDir folder;
  BitmapHolder_cl holder;

  // 2 x 2 pixels of 4 bytes make 16 bytes, all 255: opaque white, the same values that the tests
  // compare with after a save.
  void HoldOpaqueArgb() { holder.Reset(MakeBitmap(2, 2, Gdiplus::PixelFormat32bppARGB, Pixels(16, 255))); }
};

// The signature holds the first bytes expected in the written file; it shows which encoder ran
// without decoding the whole file.
struct WrittenCase {
  const char* name;
  const char* fileName;
  Bytes signature;
};
void PrintTo(const WrittenCase& value, std::ostream* out) { *out << value.name; }

class SaveEncoderTest : public ImageSaveTest, public testing::WithParamInterface<WrittenCase> {};

TEST_P(SaveEncoderTest, WritesTheFormatThatTheExtensionNames) {
  HoldOpaqueArgb();
  // The raw pointer is kept for comparison: Save must leave the same bitmap object in the holder,
  // not an equal copy, and its pixels untouched.
  Gdiplus::Bitmap* held = holder.GetBitmap();
  const fs::path path = folder / GetParam().fileName;
  // The target already exists, so the test also covers replacing a file: its old text must not
  // remain at the start.
  test_support::WriteFileText(path, "old content");

  const auto raised = RaisedBy([&] { Image_cl::Save(PathText(path), holder); });
  // RaisedBy reports -1 when nothing was raised; 0 stands for a user error and 1 for a system
  // error. Stopping here avoids reading a file that was not written.
  ASSERT_EQ(raised.isSystemError, -1) << "raised: " << testing::PrintToString(raised.message);

  const Bytes written = test_support::ReadFileBytes(path);
  const Bytes& signature = GetParam().signature;
  ASSERT_GE(written.size(), signature.size());
  EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(signature.size())), signature);
  EXPECT_EQ(holder.GetBitmap(), held) << "the holder keeps its bitmap";
  EXPECT_EQ(ReadPixels(*held), Pixels(16, 255));
}

const Bytes kJpeg = {0xFF, 0xD8, 0xFF};

INSTANTIATE_TEST_SUITE_P(Draw, SaveEncoderTest,
                         testing::Values(WrittenCase{"jpg", "a.jpg", kJpeg}, WrittenCase{"JPG", "a.JPG", kJpeg},
                                         WrittenCase{"Jpg", "a.Jpg", kJpeg}, WrittenCase{"jpeg", "a.jpeg", kJpeg},
                                         WrittenCase{"bmp", "a.bmp", {'B', 'M'}},
                                         WrittenCase{"png", "a.png", {0x89, 'P', 'N', 'G'}},
                                         WrittenCase{"gif", "a.gif", {'G', 'I', 'F', '8'}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnnamedFormat {
  const char* name;
  const char* relativePath;
};
void PrintTo(const UnnamedFormat& value, std::ostream* out) { *out << value.name; }

class NoEncoderTest : public ImageSaveTest, public testing::WithParamInterface<UnnamedFormat> {};

// The extension is judged before the target is touched, so a file already at that path keeps its
// content.
TEST_P(NoEncoderTest, RaisesSystemError21WithThePathAndTouchesNothing) {
  HoldOpaqueArgb();
  // Made for every case, though only album.png/picture lies inside it. That case shows that a dot
  // in a folder's name must not be taken for the extension of a file that has none.
  fs::create_directory(folder / "album.png");
  const fs::path path = folder / GetParam().relativePath;
  test_support::WriteFileText(path, "original");

  const auto raised = RaisedBy([&] { Image_cl::Save(PathText(path), holder); });

  EXPECT_EQ(raised.isSystemError, 1);
  EXPECT_EQ(raised.message, u"保存图像失败，无法处理该文件扩展名。");
  EXPECT_EQ(raised.remark, PathText(path).View());
  EXPECT_EQ(test_support::ReadFileBytes(path), (Bytes{'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'}));
}

INSTANTIATE_TEST_SUITE_P(Draw, NoEncoderTest,
                         testing::Values(UnnamedFormat{"NoExtension", "picture"},
                                         UnnamedFormat{"DotInFolderName", "album.png/picture"},
                                         UnnamedFormat{"TrailingDot", "picture."},
                                         UnnamedFormat{"Unknown", "picture.tif"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageSaveTest, AFailedWriteIsUserError105AndKeepsTheOriginal) {
  HoldOpaqueArgb();
  // The name ends in .png, so an encoder is found and the failure comes from the write itself, not
  // from the choice of format.
  const fs::path directory = folder / "folder.png";
  fs::create_directory(directory);
  const fs::path inMissingFolder = folder / "missing" / "a.png";

  // One target is taken by a directory and the other lies in a folder that does not exist. Both
  // end in the same user error, and the checks below confirm that the directory stays and that
  // Save does not create the missing folder.
  for (const fs::path& path : {directory, inMissingFolder}) {
    const auto raised = RaisedBy([&] { Image_cl::Save(PathText(path), holder); });
    EXPECT_EQ(raised.isSystemError, 0) << path;
    EXPECT_EQ(raised.message, u"Fail to save file.");
    EXPECT_EQ(raised.remark, PathText(path).View());
  }
  EXPECT_EQ(RaisedBy([&] { Image_cl::Save(PathText(directory), holder); }).reason, u"Is a directory");
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_FALSE(fs::exists(folder / "missing"));

  // An encoder that refuses the bitmap (24-bit, which no load leaves
  // behind) must not damage the file it was to replace.
  const fs::path original = folder / "photo.bmp";
  test_support::WriteFileText(original, "original");
  // Replaces the bitmap that HoldOpaqueArgb put in the holder, so from here on the encoder is the
  // cause of the failure and not the path.
  holder.Reset(MakeBitmap(1, 1, Gdiplus::PixelFormat24bppRGB, {1, 2, 3}));
  const auto raised = RaisedBy([&] { Image_cl::Save(PathText(original), holder); });
  EXPECT_EQ(raised.message, u"Fail to save file.");
  EXPECT_EQ(test_support::ReadFileBytes(original), (Bytes{'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'}));
  // The two entries are folder.png and photo.bmp. The iterator does not descend into folders, so a
  // leftover beside them would make the count 3.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2)
      << "no temporary file is left behind";
}

// A write that the system refuses: the error names the system's reason,
// and the file keeps its old content.
TEST_F(ImageSaveTest, AFailedWriteCarriesTheSystemsReason) {
  HoldOpaqueArgb();
  const fs::path path = folder / "photo.png";
  test_support::WriteFileText(path, "original");
  // While this object lives, the write step of a save fails with ENOSPC, so the test needs no full
  // disk. The expected reason is the system's text for that error number.
  const test_support::ScopedSaveFailure diskFull(Gdiplus::SaveStep::Write, ENOSPC);

  const auto raised = RaisedBy([&] { Image_cl::Save(PathText(path), holder); });

  EXPECT_EQ(raised.isSystemError, 0);
  EXPECT_EQ(raised.message, u"Fail to save file.");
  EXPECT_EQ(raised.remark, PathText(path).View());
  EXPECT_EQ(raised.reason, u"No space left on device");
  EXPECT_EQ(test_support::ReadFileBytes(path), (Bytes{'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'}));
}

TEST_F(ImageSaveTest, AnEmptyHolderRaisesNoImage) {
  const fs::path path = folder / "a.png";
  // An empty holder is reported as a missing image before anything is written, so no file appears
  // at the path.
  EXPECT_EQ(draw_test::SystemMessageOf([&] { Image_cl::Save(PathText(path), holder); }), u"没有图像存在。");
  EXPECT_FALSE(fs::exists(path));
}

// What is saved loads back the same: the palette of an 8-bit bitmap and
// the alpha of a 32-bit one travel to the encoder.
struct RoundTrip {
  const char* name;
  const char* fileName;
  Gdiplus::PixelFormat format;
  bool keepsPaletteAlpha;  // a BMP palette has no alpha
};
void PrintTo(const RoundTrip& value, std::ostream* out) { *out << value.name; }

class SaveRoundTripTest : public ImageSaveTest, public testing::WithParamInterface<RoundTrip> {};

TEST_P(SaveRoundTripTest, LoadsBackTheSamePixels) {
  if (GetParam().format == Gdiplus::PixelFormat8bppIndexed) {
    // The third entry is fully transparent where the format can store that and opaque for BMP,
    // which would lose it. Only one entry is transparent because GIF marks a single index as
    // transparent and has no partial alpha.
    const Gdiplus::ARGB third = GetParam().keepsPaletteAlpha ? 0x00FFFFFF : 0xFFFFFFFF;
    holder.Reset(MakeBitmap(3, 2, GetParam().format, {0, 1, 2, 3, 2, 1}, {0xFF000000, 0xFFFF0000, third, 0xFF00FF00}));
  } else {
    // The alphas are 0, 128, 255 and 64. The first pixel is invisible yet has the colour 1, 2, 3,
    // which must survive, so a path that multiplied colours by alpha would fail here.
    holder.Reset(MakeBitmap(2, 2, GetParam().format, {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 10, 11, 12, 64}));
  }
  // Pixels and palette are read before the save, so the comparison is with what was handed over
  // even if Save were to change the bitmap.
  const Pixels pixels = ReadPixels(*holder.GetBitmap());
  const Palette palette = ReadPalette(*holder.GetBitmap());
  const fs::path path = folder / GetParam().fileName;

  Image_cl::Save(PathText(path), holder);
  BitmapHolder_cl loaded;
  Image_cl::Load(loaded, PathText(path));

  // Four colours would fit in fewer than 8 bits a pixel, so the encoder may store narrower
  // indices; the loaded bitmap must still be 8-bit with the same four palette entries.
  EXPECT_EQ(loaded.GetBitmap()->GetPixelFormat(), GetParam().format);
  EXPECT_EQ(ReadPixels(*loaded.GetBitmap()), pixels);
  EXPECT_EQ(ReadPalette(*loaded.GetBitmap()), palette);
}

// JPEG has no case because its compression is lossy and would not give back the same pixels. GIF
// appears only with the indexed bitmap, as its pixels are palette indices.
INSTANTIATE_TEST_SUITE_P(Draw, SaveRoundTripTest,
                         testing::Values(RoundTrip{"IndexedBmp", "i.bmp", Gdiplus::PixelFormat8bppIndexed, false},
                                         RoundTrip{"IndexedPng", "i.png", Gdiplus::PixelFormat8bppIndexed, true},
                                         RoundTrip{"IndexedGif", "i.gif", Gdiplus::PixelFormat8bppIndexed, true},
                                         RoundTrip{"ArgbBmp", "a.bmp", Gdiplus::PixelFormat32bppARGB, true},
                                         RoundTrip{"ArgbPng", "a.png", Gdiplus::PixelFormat32bppARGB, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The size itself still fits on the stack: 64 stays there and 65 moves to the heap. A later
// smaller request returns to the stack, and a request for 0 succeeds like the others, so one
// buffer can be reused for requests of different sizes.
TEST(ScratchBufferTest, UsesTheStackUpToItsSizeAndTheHeapBeyond) {
  Draw_ns::ScratchBuffer<64> buffer;
  ASSERT_TRUE(buffer.Allocate(64));
  EXPECT_FALSE(buffer.IsOnHeap());
  ASSERT_TRUE(buffer.Allocate(65));
  EXPECT_TRUE(buffer.IsOnHeap());
  EXPECT_NE(buffer.Data(), nullptr);
  ASSERT_TRUE(buffer.Allocate(0));
  EXPECT_FALSE(buffer.IsOnHeap());
}

}  // namespace
