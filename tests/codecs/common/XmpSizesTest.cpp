// The size properties of an XMP packet set in place: both forms, both
// quotes, padding taking up the change of digits, and text that only
// looks like a size property left alone.
#include "gdiplus/codecs/common/XmpSizes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Gdiplus;

// Copies the packet into bytes and the result back into a string, so that each case can be written
// and compared as text.
std::string Patched(const std::string& packet, std::uint32_t width, std::uint32_t height) {
  const std::vector<BYTE> bytes(packet.begin(), packet.end());
  const std::vector<BYTE> out = codecs::xmp::WithPictureSize(bytes, width, height);
  return std::string(out.begin(), out.end());
}

struct XmpCase {
  const char* name;
  std::string packet;
  std::string expected;  // with width 1234 and height 5
};
// GoogleTest finds this by argument lookup and prints the case name in place of the struct's
// contents.
void PrintTo(const XmpCase& value, std::ostream* out) { *out << value.name; }

class XmpSizesTest : public testing::TestWithParam<XmpCase> {};

TEST_P(XmpSizesTest, SetsTheSizeProperties) { EXPECT_EQ(Patched(GetParam().packet, 1234, 5), GetParam().expected); }

// Closes each packet. The blanks a case puts just before it are the padding that the patch may use
// up or add to.
const std::string kEnd = "<?xpacket end='w'?>";

// In "Attributes" 640 becomes 1234 (one digit more) and 480 becomes 5 (two fewer), so the padding
// grows from four spaces to five and the length stays. In "Elements" the net change is one digit
// more, which takes one of the two spaces and keeps the newline. "TooLittlePaddingGrows" needs
// three spaces but has two: the padding is left whole and the packet gets longer.
INSTANTIATE_TEST_SUITE_P(
    Xmp, XmpSizesTest,
    testing::Values(
        XmpCase{"Attributes", "<d tiff:ImageWidth=\"640\" tiff:ImageLength='480'/>    " + kEnd,
                "<d tiff:ImageWidth=\"1234\" tiff:ImageLength='5'/>     " + kEnd},
        XmpCase{
            "Elements",
            "<exif:PixelXDimension>64</exif:PixelXDimension><exif:PixelYDimension>48</exif:PixelYDimension>  \n" + kEnd,
            "<exif:PixelXDimension>1234</exif:PixelXDimension><exif:PixelYDimension>5</exif:PixelYDimension> \n" +
                kEnd},
        XmpCase{"SpacesAroundTheEqualsSign", "<d\n exif:PixelXDimension = '1' exif:PixelYDimension= \"2\"/>" + kEnd,
                "<d\n exif:PixelXDimension = '1234' exif:PixelYDimension= \"5\"/>" + kEnd},
        XmpCase{"NoPaddingGrows", "<d tiff:ImageWidth='9'/>" + kEnd, "<d tiff:ImageWidth='1234'/>" + kEnd},
        XmpCase{"TooLittlePaddingGrows", "<d tiff:ImageWidth='9'/>  " + kEnd, "<d tiff:ImageWidth='1234'/>  " + kEnd},
        XmpCase{"OtherPropertiesAndTextStay",
                "<d tiff:ImageWidthUnit='7' xtiff:ImageWidth='7' tiff:ImageWidth='seven'>tiff:ImageWidth='7'</d>"
                "<tiff:ImageLength> 7</tiff:ImageLength>" +
                    kEnd,
                "<d tiff:ImageWidthUnit='7' xtiff:ImageWidth='7' tiff:ImageWidth='seven'>tiff:ImageWidth='7'</d>"
                "<tiff:ImageLength> 7</tiff:ImageLength>" +
                    kEnd}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
