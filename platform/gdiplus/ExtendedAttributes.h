// The extended attributes that a replaced file hands on to the file that
// replaces it: the user's own (user.*), security labels (security.*),
// those of privileged tools (trusted.*, where the process may read and set
// them) and the access ACL (system.posix_acl_access). Other namespaces
// belong to the system and are not carried over.
#pragma once

#include "gdiplus/GdiplusTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace Gdiplus::engine {

struct ExtendedAttribute {
  std::string name;
  std::vector<char> value;
};

struct HandedOnAttributes {
  std::vector<ExtendedAttribute> labels;       // user.*, security.* and trusted.*
  std::optional<std::vector<char>> accessAcl;  // none when the file has no ACL
};

// Ok and what file hands on; Ok and nothing on a file system without
// extended attributes. A security.* or trusted.* label the process may not
// read is left out.
Status ReadHandedOnAttributes(int file, HandedOnAttributes& out);

// Sets the labels on file. A security.* or trusted.* label that the
// process may not set is left out; every other failure fails.
Status WriteLabels(int file, const HandedOnAttributes& attributes);

// Gives file the access ACL, or takes away one it inherited from its
// folder's default ACL when there is none to hand on. Setting an ACL sets
// the permission bits it implies, so this comes after those are set.
Status WriteAccessAcl(int file, const HandedOnAttributes& attributes);

}  // namespace Gdiplus::engine
