// Local file paths out of a text/uri-list, as the bytes the file system
// uses. A file name that is not valid UTF-8 keeps its bytes: the URIs are
// percent-decoded to bytes, never to text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui_qt {

// The paths of the file: URIs in uriList, in their order. Comment lines
// ('#') and blank lines are skipped, and so is every URI that does not name
// an absolute path on this machine: another scheme, a host other than none,
// "localhost" or localHostName, or a path holding a NUL byte.
std::vector<std::string> LocalPathsFromUriList(std::string_view uriList, std::string_view localHostName);

// The file: URI of an absolute path, with every byte outside the unreserved
// characters and '/' percent-encoded.
std::string FileUriFromPath(std::string_view pathBytes);

}  // namespace ui_qt
