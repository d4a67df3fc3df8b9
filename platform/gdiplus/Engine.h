// The engine's inner state: whether it runs, and the images it has handed
// out. Every flat call checks a handle here before touching it, so a stale
// or foreign pointer is answered with a status instead of being followed.
// The engine serves one thread, as the system does.
#pragma once

#include "gdiplus/FileOrigin.h"
#include "gdiplus/GpBitmap.h"
#include "gdiplus/codecs/Refusal.h"

#include <memory>
#include <string>

namespace Gdiplus::engine {

// What a pixel lock handed out: the first row the caller sees and, for a
// converted read, the buffer that holds the converted pixels (empty for a
// lock directly on the bitmap's memory).
struct PixelLock {
  BYTE* scan0 = nullptr;
  PixelMemory buffer;
};

struct ImageRecord {
  std::unique_ptr<GpBitmap> bitmap;
  PixelLock lock;
};

bool IsRunning();

// Takes a bitmap into the engine and gives out its handle.
GpBitmap* Adopt(std::unique_ptr<GpBitmap> bitmap);

// Ok and the image's record; GdiplusNotInitialized while the engine is not
// started; InvalidParameter for a null pointer or one the engine did not
// give out (or has disposed). Handles are taken as plain addresses: a
// stale handle is never dereferenced, not even to convert it between
// GpBitmap and GpImage.
Status Lookup(const void* handle, ImageRecord*& record);

// Destroys one image (false when it is not a live handle), or all of them
// when the last start-up ends.
bool Dispose(const void* handle);
void DisposeAll();

// Keeps the reason of the last file decode, for GetLastRefusalText.
void RecordRefusal(codecs::Refusal refusal);

// The files decoded since the engine started, by their paths as given. A
// bitmap made from a decoded one (a crop, say) knows nothing of its file,
// so a save to one of these paths is checked against what was decoded
// there: it writes only while the path still leads to that same, unchanged
// file. Forgotten when the last start-up ends, with the images.
void RememberDecodedFile(FileOrigin origin);
// The record for path, or null when nothing was decoded from it.
FileOrigin* FindDecodedFile(const std::string& path);
void ForgetDecodedFiles();

}  // namespace Gdiplus::engine
