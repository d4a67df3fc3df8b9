// The engine's inner state: whether it runs, and the images it has handed
// out. Every flat call checks a handle here before touching it, so a stale
// or foreign pointer is answered with a status instead of being followed.
// The engine serves one thread, as the system does.
#pragma once

#include "gdiplus/FileOrigin.h"
#include "gdiplus/GpBitmap.h"
#include "gdiplus/LosslessCrops.h"
#include "gdiplus/SafeFile.h"
#include "gdiplus/codecs/common/Codecs.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gdiplus::engine {

struct Codec;

// What a pixel lock handed out: the first row the caller sees and, for a
// converted read, the buffer that holds the converted pixels (empty for a
// lock directly on the bitmap's memory).
struct PixelLock {
  BYTE* scan0 = nullptr;
  PixelMemory buffer;
};

// A save of several frames between its start and its flush: the file it
// goes to and the frames encoded so far.
struct PendingSave {
  std::string path;
  std::unique_ptr<codecs::FrameWriter> writer;
};

struct ImageRecord {
  // The active frame: the bitmap every call acts on.
  std::unique_ptr<GpBitmap> bitmap;
  // Every frame at its index, but for the active one, whose place is empty
  // while bitmap holds it. A still image has one frame.
  std::vector<std::unique_ptr<GpBitmap>> frames;
  std::size_t activeFrame = 0;
  // Whether the frames follow one another in time (an animation's format)
  // or are pages.
  bool timeFrames = false;
  PixelLock lock;
  std::unique_ptr<PendingSave> pendingSave;
  // The file of a decoded still image that can give crops of it from its
  // coded data, and what a crop of such an image knows of it
  // (LosslessCrops.h).
  std::shared_ptr<const CodedSource> codedSource;
  std::optional<CodedCrop> codedCrop;
};

bool IsRunning();

// The limits the engine keeps to: those of its latest start-up still alive,
// the defaults while it is not running.
EngineLimits Limits();

// Takes a bitmap into the engine and gives out its handle.
GpBitmap* Adopt(std::unique_ptr<GpBitmap> bitmap);
// Takes the frames of a decoded file (at least one) into the engine as one
// image, its first frame active, and gives out its handle.
GpBitmap* AdoptFrames(codecs::DecodedFrames frames, bool timeFrames);

// Ok and the image's record; GdiplusNotInitialized while the engine is not
// started; InvalidParameter for a null pointer or one the engine did not
// give out (or has disposed). Handles are taken as plain addresses: a
// stale handle is never dereferenced, not even to convert it between
// GpBitmap and GpImage.
Status Lookup(const void* handle, ImageRecord*& record);

// What a flat call found for an image handle: Ok and the image's record,
// or the status the call answers with at once.
struct FoundImage {
  Status status = Ok;
  ImageRecord* record = nullptr;
};

// The check every flat call on an image opens with: the handle as Lookup
// checks it, then InvalidParameter when one of the pointers that the call
// cannot do without (where its answer goes, say) is null.
template <typename... Pointers>
FoundImage FindImage(const void* handle, const Pointers*... required) {
  FoundImage found;
  found.status = Lookup(handle, found.record);
  if (found.status == Ok && ((required == nullptr) || ...)) found = FoundImage{InvalidParameter, nullptr};
  return found;
}

// Every image's record, for a search among them; stops at the first for
// which visit answers true.
void VisitImages(const std::function<bool(ImageRecord&)>& visit);

// Destroys one image (false when it is not a live handle) with any save it
// had started, or all of them when the last start-up ends.
bool Dispose(const void* handle);
void DisposeAll();

// The files decoded since the engine started, by their paths as given. A
// bitmap made from a decoded one (a crop, say) knows nothing of its file,
// so a save to one of these paths is checked against what was decoded
// there: it writes only while the path still leads to that same, unchanged
// file. Forgotten when the last start-up ends, with the images.
void RememberDecodedFile(FileOrigin origin);
// The record for path, or null when nothing was decoded from it.
FileOrigin* FindDecodedFile(const std::string& path);
void ForgetDecodedFiles();

// Writes a whole encoded file at path: over a decoded file only while it is
// that same, unchanged file; never damaging what was there on failure, and
// naming why it failed.
SaveResult WriteEncodedFile(const std::string& path, const std::vector<BYTE>& bytes);

// The EncoderSaveFlag value among the parameters, none when there is no
// parameter; NotImplemented for any other parameter, which the engine does
// not take, InvalidParameter for a flag that is not one LONG.
Status ReadSaveFlag(const EncoderParameters* parameters, std::optional<ULONG>& flag);

// Begins a save of several frames to path with the codec, the image's
// active frame first; NotImplemented for a format of one frame.
Status StartMultiFrameSave(ImageRecord& record, const Codec& codec, std::string path);

}  // namespace Gdiplus::engine
