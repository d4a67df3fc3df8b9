// The flat GDI+ API of the engine: start-up, bitmaps, pixel locks,
// palettes, property items, the frames of an animation, the encoder list,
// decoding from and saving to files. Every call but GdiplusStartup answers GdiplusNotInitialized while
// the engine is not started.
#pragma once

#include "gdiplus/EngineLimits.h"
#include "gdiplus/GdiplusTypes.h"

#include <cstddef>
#include <string>

namespace Gdiplus {

class GpImage;
class GpBitmap;

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);
// GdiplusStartup with other limits than the defaults (smaller ones, for
// tests and fuzzing). The running engine keeps to the limits of its latest
// start-up still alive: GdiplusShutdown of this token gives back those of
// the one before.
Status GdiplusStartupWithLimits(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output,
                                const EngineLimits& limits);

namespace DllExports {

void* GdipAlloc(std::size_t size);
void GdipFree(void* memory);

// Decodes the file by its content, never by its name.
GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap);
// stride 0 and no scan0: zeroed memory that the engine owns.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap);
GpStatus GdipDisposeImage(GpImage* image);

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);

GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* lockedBitmapData);
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData);

GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size);
GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size);
GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette);

// Property items. A single item is handed out as its PropertyItem record
// followed by its value; all items as the array of records followed by the
// values. Buffer sizes must be the ones the size calls report.
GpStatus GdipGetPropertyCount(GpImage* image, UINT* numOfProperty);
GpStatus GdipGetPropertyIdList(GpImage* image, UINT numOfProperty, PROPID* list);
GpStatus GdipGetPropertyItemSize(GpImage* image, PROPID propId, UINT* size);
GpStatus GdipGetPropertyItem(GpImage* image, PROPID propId, UINT propSize, PropertyItem* buffer);
GpStatus GdipGetPropertySize(GpImage* image, UINT* totalBufferSize, UINT* numProperties);
GpStatus GdipGetAllPropertyItems(GpImage* image, UINT totalBufferSize, UINT numProperties, PropertyItem* allItems);
// Copies the item in, replacing the one with its id.
GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item);
GpStatus GdipRemovePropertyItem(GpImage* image, PROPID propId);

// Frames. An image decoded from a GIF file has the time dimension, of one
// frame or more; every other image one page. Selecting a frame makes it the
// image's active frame, the one every other call acts on: a frame of an
// animation is a bitmap of its own rectangle, which its property items
// place on the screen (PropertyTags.h). A locked image keeps its frame.
GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, UINT* count);
GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensionIDs, UINT count);
GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimensionID, UINT* count);
GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimensionID, UINT frameIndex);

GpStatus GdipGetImageEncodersSize(UINT* numEncoders, UINT* size);
GpStatus GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

// Without parameters, writes the active frame. With EncoderSaveFlag
// EncoderValueMultiFrame, starts a save of several frames with the active
// frame: GdipSaveAddImage adds the active frame of another image (flag
// EncoderValueFrameDimensionTime), and GdipSaveAdd with EncoderValueFlush
// writes the file. Nothing is written before the flush.
GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams);
GpStatus GdipSaveAddImage(GpImage* image, GpImage* newImage, const EncoderParameters* encoderParams);
GpStatus GdipSaveAdd(GpImage* image, const EncoderParameters* encoderParams);

// The engine's own calls beside the standard ones: the same work, and in
// reason why it failed, as a short English text for messages; empty when
// there is nothing to tell. A status alone cannot tell a
// truncated file from an unsupported one, nor a full disk from a
// read-only folder. The reason belongs to the call: nothing of it is kept.
// A null reason is InvalidParameter.
//
// Why the decoder refused the file ("truncated image data"), or why it
// could not be read; nothing when there is nothing at the path. A file
// decoded into a format the tool does not take (premultiplied 16-bit
// samples) decodes whole, with Ok, and the reason says all the same that
// such samples are not taken ("16-bit samples are not supported").
GpStatus GdipCreateBitmapFromFileWithReason(const WCHAR* filename, GpBitmap** bitmap, std::u16string* reason);
// Why the file could not be written: the system's text for the error of
// the call that failed ("No space left on device", "Permission denied"),
// or "file changed since it was read" when a decoded file is no longer
// the one that was decoded.
GpStatus GdipSaveImageToFileWithReason(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                                       const EncoderParameters* encoderParams, std::u16string* reason);
// The same for the flush that writes a file of several frames.
GpStatus GdipSaveAddWithReason(GpImage* image, const EncoderParameters* encoderParams, std::u16string* reason);

// The engine's own: what a decode of the file would hold, told from its
// first bytes without decoding it, for a caller that plans its memory:
// the file's size, and the pixel memory of the bitmap (of a GIF, its
// screen). When the first bytes do not tell the size, the largest bitmap
// the engine's limits allow; when nothing readable is at the path, or it
// is no image, zero for both. Works without a start-up (with the default
// limits then).
GpStatus GdipGetImageFileFootprint(const WCHAR* filename, std::uint64_t* fileBytes, std::uint64_t* bitmapBytes);

}  // namespace DllExports
}  // namespace Gdiplus
