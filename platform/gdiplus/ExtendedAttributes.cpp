#include "gdiplus/ExtendedAttributes.h"
#include "gdiplus/FileOrigin.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string_view>

namespace Gdiplus::engine {
namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Attributes that only a privileged process may read and set: security
// labels, and trusted.* (kept by root for its own tools).
bool IsPrivileged(std::string_view name) { return StartsWith(name, "security.") || StartsWith(name, "trusted."); }

bool IsLabel(std::string_view name) { return StartsWith(name, "user.") || IsPrivileged(name); }

bool IsUnsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// A privileged label that the process may not read or set is left out.
bool IsWithheldLabel(std::string_view name, int error) {
  return IsPrivileged(name) && (error == EPERM || error == EACCES || IsUnsupported(error));
}

// One call of the size-then-fill kind (flistxattr, fgetxattr): asks for the
// size, then fills a buffer of it, and asks again when the value grew in
// between. 0 and the bytes, or the errno of the failed call.
template <typename Call>
int ReadSized(Call call, std::vector<char>& out) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return errno;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    const ssize_t got = call(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      out = std::move(buffer);
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

}  // namespace

Status ReadHandedOnAttributes(int file, HandedOnAttributes& out) {
  std::vector<char> names;
  int error = ReadSized([file](char* buffer, std::size_t size) { return flistxattr(file, buffer, size); }, names);
  if (IsUnsupported(error)) return Ok;
  if (error != 0) return StatusOfErrno(error);

  HandedOnAttributes attributes;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (name != kAccessAcl && !IsLabel(name)) continue;
    std::vector<char> value;
    error = ReadSized(
        [file, &name](char* buffer, std::size_t size) { return fgetxattr(file, name.c_str(), buffer, size); }, value);
    if (error == ENODATA || IsWithheldLabel(name, error)) continue;  // ENODATA: removed since it was listed
    if (error != 0) return StatusOfErrno(error);
    if (name == kAccessAcl) {
      attributes.accessAcl = std::move(value);
    } else {
      attributes.labels.push_back(ExtendedAttribute{name, std::move(value)});
    }
  }
  out = std::move(attributes);
  return Ok;
}

Status WriteLabels(int file, const HandedOnAttributes& attributes) {
  for (const ExtendedAttribute& label : attributes.labels) {
    if (fsetxattr(file, label.name.c_str(), label.value.data(), label.value.size(), 0) == 0) continue;
    if (!IsWithheldLabel(label.name, errno)) return StatusOfErrno(errno);
  }
  return Ok;
}

Status WriteAccessAcl(int file, const HandedOnAttributes& attributes) {
  if (attributes.accessAcl) {
    const std::vector<char>& acl = *attributes.accessAcl;
    return fsetxattr(file, kAccessAcl, acl.data(), acl.size(), 0) == 0 ? Ok : StatusOfErrno(errno);
  }
  if (fremovexattr(file, kAccessAcl) == 0 || errno == ENODATA || IsUnsupported(errno)) return Ok;
  return StatusOfErrno(errno);
}

}  // namespace Gdiplus::engine
