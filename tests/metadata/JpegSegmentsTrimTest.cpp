// The segments of a JPEG file through a whole trim, compared marker by
// marker: vendor segments the engine does not know come back byte for
// byte and in their order, JFIF keeps its version, the Adobe segment
// keeps its place with the transform the new file uses, the Photoshop and
// FlashPix previews and the multi-picture images go, XMP gets the new
// size, and the bytes after the end of the image follow the new end.
#include "metadata/FixtureCopies.h"
#include "metadata/MetadataReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace metadata_test {
namespace {

using test_support::ReadFileBytes;
using Bytes = std::vector<unsigned char>;

struct Segment {
  int code;
  Bytes payload;
  bool operator==(const Segment&) const = default;
};
void PrintTo(const Segment& s, std::ostream* out) {
  *out << "APP/COM 0x" << std::hex << s.code << std::dec << " of " << s.payload.size() << " bytes: "
       << std::string(s.payload.begin(),
                      s.payload.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(s.payload.size(), 24)));
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
// A literal's bytes, NULs inside it included.
template <std::size_t N>
Bytes Raw(const char (&literal)[N]) {
  return Bytes(literal, literal + N - 1);
}
Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
Bytes Big16(std::size_t v) { return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}; }
Bytes Big32(std::size_t v) { return Joined({Big16(v >> 16), Big16(v & 0xFFFF)}); }

// The APPn and COM segments before the first scan, and where the image's
// end marker lies (the end of the scan data).
struct Layout {
  std::vector<Segment> segments;
  std::size_t end = 0;
};

Layout LayoutOf(const Bytes& file) {
  Layout layout;
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
    const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
    const int code = file[at + 1];
    if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE) {
      layout.segments.push_back({code, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                             file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length))});
    }
    at += 2 + length;
  }
  for (; at + 1 < file.size(); ++at) {
    if (file[at] == 0xFF && file[at + 1] == 0xD9) {
      layout.end = at + 2;
      break;
    }
  }
  return layout;
}

Bytes SegmentBytes(const Segment& s) {
  return Joined({{0xFF, static_cast<unsigned char>(s.code)}, Big16(s.payload.size() + 2), s.payload});
}

// FlashPix: a contents list of a screen nail and another stream, and a
// stream segment of each.
Bytes FlashPixName(const std::string& name) {
  Bytes utf16;
  for (const char c : name) utf16.insert(utf16.end(), {static_cast<unsigned char>(c), 0});
  return Joined({utf16, {0, 0}});
}
const Segment kFlashPixContents{0xE2, Joined({Text(std::string("FPXR\0\0\x01", 7)),
                                              Big16(2),
                                              Big32(16),
                                              {0},
                                              FlashPixName("/\x05Screen Nail_0123456789abcdef"),
                                              Big32(10),
                                              {0},
                                              FlashPixName("/Audio Info")})};
const Segment kFlashPixPreview{
    0xE2, Joined({Text(std::string("FPXR\0\0\x02", 7)), Big16(0), Big32(0), Text("OLD-PREVIEW-BYTES")})};
const Segment kFlashPixOther{0xE2,
                             Joined({Text(std::string("FPXR\0\0\x02", 7)), Big16(1), Big32(0), Text("AUDIO-INFO")})};

// Photoshop resources: IPTC, then both kinds of thumbnail, then a caption.
Bytes Resource(std::size_t id, const std::string& data) {
  Bytes padded = Text(data);
  if (padded.size() % 2 != 0) padded.push_back(0);
  return Joined({Text("8BIM"), Big16(id), {0, 0}, Big32(data.size()), padded});
}
const Bytes kIptc = Resource(0x0404, "IPTC-RECORD");
const Bytes kCaption = Resource(0x03F0, "A caption");

Bytes Xmp(const std::string& padding) {
  return Text(std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
              "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
              "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''"
              " xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmlns:exif='http://ns.adobe.com/exif/1.0/'"
              " tiff:ImageWidth='192' tiff:ImageLength='144'><exif:PixelXDimension>192</exif:PixelXDimension>"
              "<exif:PixelYDimension>144</exif:PixelYDimension></rdf:Description></rdf:RDF></x:xmpmeta>" +
              padding + "<?xpacket end='w'?>");
}

class JpegSegmentsTrimTest : public FixtureCopies {
 protected:
  // q98-444.jpg (192 x 144, JFIF 1.01) with JFIF 1.02, the vendor
  // segments, previews and an Adobe segment after the JFIF one, and
  // trailer after the end.
  fs::path Crafted(const std::vector<Segment>& inserted, const Bytes& trailer,
                   const std::string& name = "crafted.jpg") {
    Bytes source = ReadFileBytes(Fixture("q98-444.jpg"));
    const Layout layout = LayoutOf(source);
    EXPECT_EQ(layout.segments.front().code, 0xE0);
    const std::size_t afterJfif = 2 + 2 + layout.segments.front().payload.size() + 2;
    source[2 + 4 + 6] = 2;  // JFIF version 1.02
    Bytes file(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(afterJfif));
    for (const Segment& s : inserted) file = Joined({file, SegmentBytes(s)});
    file.insert(file.end(), source.begin() + static_cast<std::ptrdiff_t>(afterJfif), source.end());
    file.insert(file.end(), trailer.begin(), trailer.end());
    const fs::path path = temp_ / name;
    test_support::WriteFileBytes(path, file);
    return path;
  }
};

TEST_F(JpegSegmentsTrimTest, EverySegmentAndTheTrailerComeBackAsTheRuleSays) {
  const Segment kodak{0xE3, Text(std::string("META\0\0MM\0*\0\0\0\x08kodak", 19))};
  const Segment ducky{0xEC, Joined({Text("Ducky"), {0, 1, 0, 4, 0, 0, 0, 60}, Text("(c) A Photographer")})};
  const Segment ciff{0xE0, Raw("II\x1a\0\0\0HEAPCCDR-exposure-data")};
  const Segment flir{0xE1, Text(std::string("FLIR\0\x01\x01\x02", 8) + "raw thermal image and calibration")};
  const Segment jfxx{0xE0, Text(std::string("JFXX\0\x13", 6) + "old-thumbnail")};
  const Segment scalado{0xE4, Text("SCALADO-private")};
  const Segment adobe{0xEE, Joined({Text("Adobe"), {0, 100, 0, 0, 0, 0, 1}})};
  const Segment photoshop{0xED, Joined({Text(std::string("Photoshop 3.0\0", 14)), kIptc,
                                        Resource(0x0409, "OLD-THUMB-A"), Resource(0x040C, "OLD-THUMB-B"), kCaption})};
  const Segment xmp{0xE1, Xmp(std::string(40, ' '))};
  const Bytes second = ReadFileBytes(Fixture("oriented-1.jpg"));
  const Bytes trailer = Joined({Text("CAMERA-TRAILER:"), second});
  const fs::path file = Crafted({kodak, ducky, ciff, flir, jfxx, kFlashPixContents, kFlashPixPreview, kFlashPixOther,
                                 scalado, adobe, photoshop, xmp},
                                trailer);
  Trim(file, {2, 4, 6, 8});  // 192 x 144 to 178 x 138

  const Bytes written = ReadFileBytes(file);
  const Layout after = LayoutOf(written);
  ASSERT_FALSE(after.segments.empty());
  EXPECT_EQ(after.segments[0].code, 0xE0);
  EXPECT_EQ(Bytes(after.segments[0].payload.begin(), after.segments[0].payload.begin() + 7),
            Text(std::string("JFIF\0\x01\x02", 7)))
      << "the JFIF version stays 1.02";
  const Segment newXmp{0xE1, Xmp(std::string(40, ' '))};
  std::string patched(newXmp.payload.begin(), newXmp.payload.end());
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"'192'", "'178'"}, {"'144'", "'138'"}, {">192<", ">178<"}, {">144<", ">138<"}}) {
    patched.replace(patched.find(from), from.size(), to);
  }
  const Segment expectedXmp{0xE1, Text(patched)};
  const Segment expectedPhotoshop{0xED, Joined({Text(std::string("Photoshop 3.0\0", 14)), kIptc, kCaption})};
  const std::vector<Segment> expected = {after.segments[0], expectedXmp,    expectedPhotoshop, kodak, ducky, ciff, flir,
                                         kFlashPixContents, kFlashPixOther, scalado,           adobe};
  EXPECT_EQ(after.segments, expected);
  EXPECT_EQ(Bytes(written.begin() + static_cast<std::ptrdiff_t>(after.end), written.end()), trailer)
      << "the trailer follows the new end unchanged";

  EXPECT_EQ(ExifToolValue(file, "XMP-tiff:ImageWidth"), "178");
  EXPECT_EQ(ExifToolValue(file, "XMP-tiff:ImageHeight"), "138");
  EXPECT_EQ(ExifToolValue(file, "XMP-exif:ExifImageWidth"), "178");
  EXPECT_EQ(ExifToolValue(file, "XMP-exif:ExifImageHeight"), "138");
  EXPECT_EQ(ExifToolValue(file, "JFIFVersion"), "1 2");

  // exiftool reads the same, but for the sizes and the previews.
  const fs::path source = Crafted({kodak, ducky, ciff, flir, jfxx, kFlashPixContents, kFlashPixPreview, kFlashPixOther,
                                   scalado, adobe, photoshop, xmp},
                                  trailer, "source.jpg");
  const std::vector<std::string> changed = {"[File] ImageWidth",
                                            "[File] ImageHeight",
                                            "[Composite]",
                                            "[XMP-tiff]",
                                            "[XMP-exif]",
                                            "[Photoshop] PhotoshopThumbnail",
                                            "[Photoshop] PhotoshopBGRThumbnail",
                                            "[FlashPix] ScreenNail",
                                            "[JFXX]",
                                            "[File] ExifToolVersion"};
  EXPECT_EQ(Without(ExifToolTags(file), changed), Without(ExifToolTags(source), changed));
}

// Without padding the packet grows by the digits it gains, and is the
// same otherwise.
TEST_F(JpegSegmentsTrimTest, XmpWithoutPaddingIsRewrittenWithTheNewSize) {
  const fs::path file = Crafted({{0xE1, Xmp("")}}, {});
  Trim(file, {-1000, 0, 0, 0});  // 1144 rows high
  const Layout after = LayoutOf(ReadFileBytes(file));
  ASSERT_GE(after.segments.size(), 2u);
  const Bytes source = Xmp("");
  std::string expected(source.begin(), source.end());
  expected.replace(expected.find("'144'"), 5, "'1144'");
  expected.replace(expected.find(">144<"), 5, ">1144<");
  EXPECT_EQ(after.segments[1], (Segment{0xE1, Text(expected)}));
}

// A packet that fills its segment and has no padding keeps its old sizes
// rather than be lost.
TEST_F(JpegSegmentsTrimTest, AFullXmpSegmentThatCannotGrowStaysAsItWas) {
  Bytes full = Xmp("");
  const std::string filler = " filler='" + std::string(65533 - full.size() - 10, 'a') + "'";
  const Bytes at = Text(" tiff:ImageWidth");
  const auto place = std::search(full.begin(), full.end(), at.begin(), at.end());
  full.insert(place, filler.begin(), filler.end());
  ASSERT_EQ(full.size(), 65533u);
  const fs::path file = Crafted({{0xE1, full}}, {});
  Trim(file, {-1000, 0, 0, 0});
  const Layout after = LayoutOf(ReadFileBytes(file));
  ASSERT_GE(after.segments.size(), 2u);
  EXPECT_EQ(after.segments[1], (Segment{0xE1, full}));
}

// The same packet in a PNG (a JPEG under a .png name) gets the new size too.
TEST_F(JpegSegmentsTrimTest, XmpInAPngGetsTheNewSize) {
  const fs::path jpeg = Crafted({{0xE1, Xmp(std::string(8, ' '))}}, {});
  const fs::path file = temp_ / "crafted.png";
  fs::rename(jpeg, file);
  Trim(file, {2, 4, 6, 8});
  ASSERT_EQ(PngChunks(file).front(), "IHDR");
  EXPECT_EQ(ExifToolValue(file, "XMP-tiff:ImageWidth"), "178");
  EXPECT_EQ(ExifToolValue(file, "XMP-tiff:ImageHeight"), "138");
  EXPECT_EQ(ExifToolValue(file, "XMP-exif:ExifImageWidth"), "178");
  EXPECT_EQ(ExifToolValue(file, "XMP-exif:ExifImageHeight"), "138");
}

// The Adobe segment of a CMYK file would tell readers the new RGB file
// holds inks: it goes.
TEST_F(JpegSegmentsTrimTest, ACmykFileLosesItsAdobeSegment) {
  const fs::path file = Copy("cmyk.jpg");
  const auto adobe = [](const Layout& layout) {
    return std::count_if(layout.segments.begin(), layout.segments.end(),
                         [](const Segment& s) { return s.code == 0xEE; });
  };
  ASSERT_EQ(adobe(LayoutOf(ReadFileBytes(file))), 1);
  Trim(file, {1, 1, 1, 1});
  EXPECT_EQ(adobe(LayoutOf(ReadFileBytes(file))), 0);
}

// EXIF blocks whose thumbnail directory overlaps the main picture's data,
// through a whole trim: exiftool reads every main tag as before, the maker
// note byte for byte.
struct ExifLayout {
  const char* name;
  std::uint32_t ifd1 = 184;
  std::uint32_t ifd1Resolution = 226;
  std::uint32_t thumbnailAt = 234;
  std::uint32_t thumbnailBytes = 16;
  std::uint32_t makerNoteBytes = 32;
};
void PrintTo(const ExifLayout& value, std::ostream* out) { *out << value.name; }

Bytes Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
  const Bytes field = type == 3 && count == 1 ? Joined({Big16(value), Big16(0)}) : Big32(value);
  return Joined({Big16(tag), Big16(type), Big32(count), field});
}

// Big-endian: IFD0 at 8 (Make at 116, orientation 6, XResolution at 124,
// the EXIF IFD at 62); the EXIF IFD (DateTimeOriginal at 132, pixel sizes,
// maker note at 152); IFD1 at 184.
Bytes ExifSegment(const ExifLayout& l) {
  return Joined({Text(std::string("Exif\0\0MM\0\x2a\0\0\0\x08", 14)),
                 Big16(4),
                 Entry(0x010F, 2, 8, 116),
                 Entry(0x0112, 3, 1, 6),
                 Entry(0x011A, 5, 1, 124),
                 Entry(0x8769, 4, 1, 62),
                 Big32(l.ifd1),
                 Big16(4),
                 Entry(0x9003, 2, 20, 132),
                 Entry(0x927C, 7, l.makerNoteBytes, 152),
                 Entry(0xA002, 3, 1, 192),
                 Entry(0xA003, 3, 1, 144),
                 Big32(0),
                 Text(std::string("VORLANE\0", 8)),
                 Big32(72),
                 Big32(1),
                 Text(std::string("2024:05:06 07:08:09\0", 20)),
                 Text("MAKERNOTE:PRIVATE-BYTES-OF-CAM.\x01"),
                 Big16(3),
                 Entry(0x011A, 5, 1, l.ifd1Resolution),
                 Entry(0x0201, 4, 1, l.thumbnailAt),
                 Entry(0x0202, 4, 1, l.thumbnailBytes),
                 Big32(0),
                 Big32(180),
                 Big32(1),
                 Text("THUMBNAIL-PIXELS")});
}

class ExifLayoutTrimTest : public JpegSegmentsTrimTest, public testing::WithParamInterface<ExifLayout> {};

TEST_P(ExifLayoutTrimTest, EveryMainTagAndTheMakerNoteSurvive) {
  const Bytes segment = ExifSegment(GetParam());
  ASSERT_EQ(segment.size(), 6u + 250u);
  const fs::path source = Crafted({{0xE1, segment}}, {}, "source.jpg");
  const fs::path file = Crafted({{0xE1, segment}}, {}, "trimmed.jpg");
  Trim(file, {1, 1, 1, 1});
  const auto main = [](const fs::path& path) {
    std::multiset<std::string> tags;
    for (const std::string& tag :
         Without(ExifToolTags(path), {"[ExifIFD] ExifImageWidth", "[ExifIFD] ExifImageHeight"})) {
      if (tag.starts_with("[IFD0]") || tag.starts_with("[ExifIFD]")) tags.insert(tag);
    }
    return tags;
  };
  EXPECT_EQ(main(file), main(source));
  EXPECT_EQ(main(source).size(), 4u) << "Make, Orientation, XResolution, DateTimeOriginal";
  EXPECT_EQ(ExifToolValue(file, "ExifImageWidth"), "190");
  EXPECT_EQ(ExifToolValue(file, "ExifImageHeight"), "142");
  EXPECT_EQ(ExifToolBytes(file, "MakerNotes"), ExifToolBytes(source, "MakerNotes"));
  EXPECT_EQ(ExifToolValue(file, "ThumbnailImage"), "");
}

INSTANTIATE_TEST_SUITE_P(Metadata, ExifLayoutTrimTest,
                         testing::Values(ExifLayout{"Apart"}, ExifLayout{"LinkBackToIfd0", 8},
                                         ExifLayout{"ThumbnailOverIfd0", 184, 226, 8, 100000},
                                         ExifLayout{"SharedResolution", 184, 124}, ExifLayout{"LinkToExifIfd", 62},
                                         ExifLayout{"MakerNoteAroundIfd1", 184, 226, 234, 16, 98}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace metadata_test
