// The engine's allocator for the Gdiplus objects. These are plain memory
// calls: they work whether or not the engine runs, so an object made before
// start-up can still report GdiplusNotInitialized and be freed.
#include "gdiplus/GdiplusFlat.h"

#include <cstdlib>

namespace Gdiplus::DllExports {

void* GdipAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void GdipFree(void* memory) { std::free(memory); }

}  // namespace Gdiplus::DllExports
