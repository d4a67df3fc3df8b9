/*
 * Carries out a few kernel32 calls with POSIX ones, turning wide paths into bytes on the way in
 * and failures into Win32 error codes on the way out. The error code is kept per thread. The clock
 * source and the path override belong to the whole process and are plain variables, so set them
 * while no other thread is in these calls.
 */
#include "win32/Kernel32.h"

#include "posix/PathText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>
#include <vector>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;
win32_port::LocalTimeSource timeSource = nullptr;
// A local static is built on first use, so the override also works when called from another file's
// static initialisers.
std::u16string& ModulePathOverride() {
  static std::u16string path;
  return path;
}

SYSTEMTIME ReadRealClock() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder of the milliseconds since the epoch: 1234567 gives 567. Taken from the same now
  // as the seconds, as a second clock read could fall in the next second.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  SYSTEMTIME time{};
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The weekday needs
  // no shift: both count from Sunday as 0.
  time.wYear = static_cast<WORD>(local.tm_year + 1900);
  time.wMonth = static_cast<WORD>(local.tm_mon + 1);
  time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time.wDay = static_cast<WORD>(local.tm_mday);
  time.wHour = static_cast<WORD>(local.tm_hour);
  time.wMinute = static_cast<WORD>(local.tm_min);
  time.wSecond = static_cast<WORD>(local.tm_sec);
  time.wMilliseconds = static_cast<WORD>(millis);
  return time;
}

std::u16string ExecutablePath() {
  if (!ModulePathOverride().empty()) return ModulePathOverride();
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink cuts a long path silently and adds no NUL. A result that fills the buffer may be
    // cut, so it is read again with twice the room: 256, then 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return posix::PathBytesToWide(std::string_view(buffer.data(), length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  *time = timeSource != nullptr ? timeSource() : ReadRealClock();
}

DWORD GetModuleFileNameW(HMODULE /*module*/, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string path = ExecutablePath();
  if (path.empty()) {
    buffer[0] = u'\0';
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // Strictly less, to leave room for the NUL. A path of 5 units fits size 6; with size 5 the code
  // below stores 4 units and a NUL and returns 5.
  if (path.size() < size) {
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = u'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
  }
  std::copy_n(path.begin(), size - 1, buffer);
  buffer[size - 1] = u'\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat info {};
  if (stat(posix::WideToPathBytes(path).c_str(), &info) != 0) {
    // Every stat failure is reported this way, including a parent folder that may not be searched.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  // Tested before the write bits, so a folder without them is still reported as a directory; the
  // attributes are not combined.
  if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Read-only means that nobody has a write bit, not that this process may not write.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return FILE_ATTRIBUTE_READONLY;
  return FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryW(LPCWSTR path, void* /*securityAttributes*/) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (mkdir(posix::WideToPathBytes(path).c_str(), 0700) != 0) {
    // mkdir makes one level only, so ENOENT points to the parent.
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

namespace win32_port {

void SetLocalTimeSource(LocalTimeSource source) { timeSource = source; }
void SetModuleFileNameOverride(const std::u16string& path) { ModulePathOverride() = path; }

}  // namespace win32_port
