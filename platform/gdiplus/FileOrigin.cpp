// Finding the file a path names: its symbolic links are followed once, here,
// and everything after goes through the folder found.
#include "gdiplus/FileOrigin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Gdiplus::engine {
namespace {

// The kernel's own limit of links followed for one path.
constexpr int kMostLinks = 40;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The last component; "." for a path that ends in '/', which names its folder.
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? "." : name;
}

// 0, or the errno of the call that failed.
int ReadLink(const std::string& link, std::string& text) {
  std::string buffer(256, '\0');
  while (true) {
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(length));
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Follows symbolic links from path to the file they finally name: 0, or
// the errno of the call that failed (ELOOP after too many links).
int ResolveLinks(const std::string& path, std::string& target) {
  std::string current = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0) {
      if (errno != ENOENT) return errno;
      target = current;
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) {
      target = current;
      return 0;
    }
    std::string link;
    if (const int error = ReadLink(current, link); error != 0) return error;
    current = (!link.empty() && link.front() == '/') ? link : FolderOf(current) + "/" + link;
  }
  return ELOOP;
}

}  // namespace

FileIdentity FileIdentity::Of(const struct stat& info) {
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

namespace {
bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
}  // namespace

bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && SameTime(a.modified, b.modified) &&
         SameTime(a.changed, b.changed);
}

Status LocateFile(const std::string& path, FileOrigin& origin, int* error) {
  int failed = 0;
  if (error == nullptr) error = &failed;
  *error = 0;
  if (path.empty() || path.find('\0') != std::string::npos) return InvalidParameter;
  std::string target;
  if ((*error = ResolveLinks(path, target)) != 0) return StatusOfErrno(*error);
  const std::string folderPath = FolderOf(target);
  FileDescriptor folder(open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen()) {
    *error = errno;
    return StatusOfErrno(*error);
  }
  origin = FileOrigin{path, folderPath, std::move(folder), NameOf(target), std::nullopt};
  return Ok;
}

Status StatusOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return AccessDenied;
    default:
      return Win32Error;
  }
}

std::string TextOfErrno(int error) {
  // The description, not strerror's text, which follows the process's
  // locale: the messages around it are not translated either.
  const char* text = strerrordesc_np(error);
  return text != nullptr ? std::string(text) : "error " + std::to_string(error);
}

}  // namespace Gdiplus::engine
