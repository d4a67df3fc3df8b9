// The parts of a path that the main dialog looks at.
#pragma once

#include "Base/String.h"

// The text after the last '.' of the whole path (the scan does not stop at
// a folder separator); empty when the path holds no '.'.
Base_ns::String_cl GetExtension(const Base_ns::String_cl& path);

// The text after whichever comes later of the last '\' and the last '/';
// the whole path when it holds neither.
Base_ns::String_cl GetFileName(const Base_ns::String_cl& path);

// GetExtension(path) equals extension, the ASCII letters compared without
// regard to case.
bool HasExtension(const Base_ns::String_cl& path, const Base_ns::String_cl& extension);

// The selection rule of a drop: the extension is the selected extension of
// a row of the format table (bmp, gif, png or jpg), in any case, tested in
// the table's order.
bool IsImagePath(const Base_ns::String_cl& path);
