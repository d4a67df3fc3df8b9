// Property items: the metadata an image carries beside its pixels. Each
// item has an id, a type and a value of bytes; values of the numeric types
// are arrays in the machine's byte order.
//
// Ids below 0x10000 are the public TIFF, EXIF and imaging tag numbers. The
// engine's own ids lie above that range, so that they can never meet a tag
// of a file; they hold what no public tag describes, laid out as their
// comments say.
#pragma once

#include "win32/WinTypes.h"

namespace Gdiplus {

using PROPID = ULONG;

// A property item as the flat API hands it out: value points at length
// bytes (inside the caller's buffer when the engine fills one).
class PropertyItem {
 public:
  PROPID id;
  ULONG length;
  WORD type;
  void* value;
};

// Value types.
constexpr WORD PropertyTagTypeByte = 1;        // bytes
constexpr WORD PropertyTagTypeASCII = 2;       // text, NUL-terminated
constexpr WORD PropertyTagTypeShort = 3;       // 16-bit unsigned integers
constexpr WORD PropertyTagTypeLong = 4;        // 32-bit unsigned integers
constexpr WORD PropertyTagTypeRational = 5;    // pairs of 32-bit unsigned: numerator, denominator
constexpr WORD PropertyTagTypeUndefined = 7;   // bytes of any meaning
constexpr WORD PropertyTagTypeSLONG = 9;       // 32-bit signed integers
constexpr WORD PropertyTagTypeSRational = 10;  // pairs of 32-bit signed

// Public tags.
constexpr PROPID PropertyTagImageWidth = 0x0100;
constexpr PROPID PropertyTagImageHeight = 0x0101;
constexpr PROPID PropertyTagOrientation = 0x0112;            // SHORT, 1 to 8, as EXIF defines them
constexpr PROPID PropertyTagXResolution = 0x011A;            // RATIONAL, pixels per resolution unit
constexpr PROPID PropertyTagYResolution = 0x011B;            // RATIONAL
constexpr PROPID PropertyTagResolutionUnit = 0x0128;         // SHORT: 1 none (an aspect ratio), 2 inch, 3 centimetre
constexpr PROPID PropertyTagDateTime = 0x0132;               // ASCII "YYYY:MM:DD HH:MM:SS", of the last change
constexpr PROPID PropertyTagWhitePoint = 0x013E;             // 2 RATIONAL: chromaticity x, y
constexpr PROPID PropertyTagPrimaryChromaticities = 0x013F;  // 6 RATIONAL: red x, y, green x, y, blue x, y
constexpr PROPID PropertyTagGamma = 0x0301;                  // RATIONAL: the file's gamma (0.45455 for 1/2.2)
constexpr PROPID PropertyTagICCProfileDescriptor = 0x0302;   // ASCII: the profile's name where the file has one
constexpr PROPID PropertyTagSRGBRenderingIntent = 0x0303;    // BYTE: 0 perceptual ... 3 absolute colorimetric
constexpr PROPID PropertyTagLuminanceTable = 0x5090;         // 64 SHORT: quantisation steps, row by row
constexpr PROPID PropertyTagChrominanceTable = 0x5091;       // 64 SHORT
// A frame's delay before the next one, in hundredths of a second. The
// engine keeps the frames of an animation as bitmaps of their own, so each
// frame carries its own delay: one LONG.
constexpr PROPID PropertyTagFrameDelay = 0x5100;
constexpr PROPID PropertyTagLoopCount = 0x5101;        // SHORT: how often an animation plays, 0 for ever
constexpr PROPID PropertyTagGlobalPalette = 0x5102;    // BYTE: a GIF file's global colour table, RGB triples
constexpr PROPID PropertyTagIndexBackground = 0x5103;  // BYTE: the background index of a GIF file's screen
constexpr PROPID PropertyTagPixelUnit = 0x5110;        // BYTE: 0 unknown (an aspect ratio), 1 metre
constexpr PROPID PropertyTagPixelPerUnitX = 0x5111;    // LONG
constexpr PROPID PropertyTagPixelPerUnitY = 0x5112;    // LONG
constexpr PROPID PropertyTagICCProfile = 0x8773;       // BYTE: the whole ICC profile
constexpr PROPID PropertyTagExifPixXDim = 0xA002;
constexpr PROPID PropertyTagExifPixYDim = 0xA003;

// The engine's ids. A list value is a run of entries, each a 32-bit
// little-endian length and that many bytes. PropertyRecords.h holds each
// layout below as a typed record, with its one encoder and decoder.

// UNDEFINED: the EXIF data as a TIFF block (byte-order mark, 42, the offset
// of the first IFD, the IFDs and their values), offsets counted from its
// first byte. Written back with the items above that it holds (orientation,
// pixel dimensions) patched in place, and without its thumbnail.
constexpr PROPID PropertyTagExifBlock = 0x00010001;
// UNDEFINED: the XMP packet, UTF-8.
constexpr PROPID PropertyTagXmpPacket = 0x00010002;
// UNDEFINED list: the parts of an extended XMP packet, each as a JPEG file
// stores it (GUID, full length, offset, data).
constexpr PROPID PropertyTagXmpExtension = 0x00010003;
// UNDEFINED: Photoshop image resources (IPTC among them), as a JPEG file
// stores them after "Photoshop 3.0".
constexpr PROPID PropertyTagPhotoshopResources = 0x00010004;
// UNDEFINED list: the file's comments, each as its bytes.
constexpr PROPID PropertyTagComments = 0x00010005;
// UNDEFINED list: PNG chunks kept as they are, each entry a place (0 before
// PLTE, 1 between PLTE and the image data, 2 after it), the chunk's 4-letter
// type and its data.
constexpr PROPID PropertyTagPngChunks = 0x00010006;
// UNDEFINED list: GIF application extensions, each entry a place (0 before
// the image, 1 after it) and the extension's sub-blocks as stored (the first
// holds the application's identifier), the terminator included.
constexpr PROPID PropertyTagGifApplicationExtensions = 0x00010007;
// BYTE: the JPEG components' sampling factors, horizontal then vertical,
// two bytes a component.
constexpr PROPID PropertyTagJpegSampling = 0x00010008;

// The frames of an animation. Each frame is a bitmap of its own rectangle,
// which these place on the animation's screen; a still image has none of
// them but its delay, as its bitmap is its whole screen. The file-wide items (loop count,
// global palette, background, comments and extensions) are the first
// frame's.

// LONG[4]: the frame's left and top on the screen, the screen's width and
// height.
constexpr PROPID PropertyTagFramePlacement = 0x00010009;
// BYTE: what becomes of the frame's rectangle before the next frame: 0
// unspecified, 1 left as it is, 2 cleared to the background, 3 put back
// as it was before the frame, as GIF numbers them.
constexpr PROPID PropertyTagFrameDisposal = 0x0001000A;
// BYTE: 1 when the frame's palette is a colour table of its own, 0 when it
// is the file's global one.
constexpr PROPID PropertyTagFrameLocalPalette = 0x0001000B;

// A JPEG file's segments that go back as they are (JpegSegments.h).
// UNDEFINED list: each entry the marker code, then the segment's bytes
// after its length field, in file order.
constexpr PROPID PropertyTagJpegSegments = 0x00010010;
// UNDEFINED: the bytes after a JPEG file's end-of-image marker.
constexpr PROPID PropertyTagJpegTrailer = 0x00010011;
// BYTE[2]: the JFIF version, major and minor.
constexpr PROPID PropertyTagJfifVersion = 0x00010012;
// UNDEFINED: the colour-space fields of a BMP V4 or V5 header as stored:
// the colour space type, the end points and the gamma values (52 bytes),
// from a V5 header its rendering intent (4 bytes), and for a linked
// profile the profile's file name as stored.
constexpr PROPID PropertyTagBmpColourSpace = 0x00010013;

// LONG[2]: set by a crop on the bitmap it has just made, never kept: the
// source column and row of the bitmap's first pixel. The engine looks for
// a still-unchanged decoded JPEG whose pixels there are exactly the
// bitmap's; while neither changes, a save as JPEG keeps that file's coded
// blocks instead of coding the pixels anew (LosslessCrops.h).
constexpr PROPID PropertyTagCropOrigin = 0x00010014;

// BYTE: what a truecolour bitmap's pixels cannot tell of the samples its
// file stored, so that a writer can keep the file's kind: kSampleKindGray
// for gray samples (with or without alpha), kSampleKindColourKey for
// transparency given by one colour key (a PNG's tRNS) rather than an alpha
// channel. Absent for colour samples with an alpha channel or none.
constexpr PROPID PropertyTagSampleKind = 0x0001000C;
constexpr BYTE kSampleKindGray = 0x01;
constexpr BYTE kSampleKindColourKey = 0x02;

}  // namespace Gdiplus
