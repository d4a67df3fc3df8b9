#include "Base/ErrorLog.h"

#include "posix/PathText.h"
#include "win32/Kernel32.h"
#include "win32/WideStdio.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace Base_ns {
namespace {

constexpr auto kLockWait = std::chrono::seconds(1);
constexpr auto kLockRetry = std::chrono::milliseconds(20);

// The executable's full path, however long it is; empty when it cannot be read.
String_cl ExecutablePath() {
  std::vector<WCHAR> buffer(1024);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) return String_cl(buffer.data(), static_cast<int>(length));
    buffer.resize(buffer.size() * 2);
  }
}

// The log beside the executable: its folder up to and including the last
// '/'. Empty when the path names no folder: the log never lands in the
// current folder by accident.
String_cl LogBesideExecutable() {
  const String_cl executable = ExecutablePath();
  for (int i = executable.GetLength() - 1; i >= 0; --i) {
    if (executable.GetAt(i) == u'/') return String_cl(executable.GetString(), i + 1).Append(u"Error.log");
  }
  return {};
}

// An absolute folder from the environment, or empty.
String_cl AbsoluteFolderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return String_cl(posix::PathBytesToWide(value).c_str());
}

// The per-user log, its folders made when missing. Empty when there is no
// absolute state or home folder.
String_cl LogInStateFolder() {
  String_cl state = AbsoluteFolderFromEnvironment("XDG_STATE_HOME");
  if (state.IsEmpty()) {
    const String_cl home = AbsoluteFolderFromEnvironment("HOME");
    if (home.IsEmpty()) return {};
    state = home;
    state.Append(u"/.local");
    CreateDirectoryW(state.GetString(), nullptr);
    state.Append(u"/state");
  }
  CreateDirectoryW(state.GetString(), nullptr);
  String_cl folder = state;
  folder.Append(u"/vorlane");
  CreateDirectoryW(folder.GetString(), nullptr);
  return folder.Append(u"/Error.log");
}

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens the log for appending with the exclusive lock, waiting a moment for
// another writer to finish.
LogFile OpenLocked(const String_cl& path) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    LogFile log(_wfsopen(path.GetString(), u"ab+", _SH_DENYRW));
    if (log || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return log;
    std::this_thread::sleep_for(kLockRetry);
  }
}

std::vector<unsigned char> RecordBytes(const String_cl& text) {
  std::vector<unsigned char> bytes = {0xFF, 0xFE};
  bytes.reserve(2 + (static_cast<std::size_t>(text.GetLength()) + 4) * 2);
  const auto put = [&bytes](std::u16string_view units) {
    for (const char16_t unit : units) {
      bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
      bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
  };
  put(text.View());
  put(u"\r\n\r\n");
  return bytes;
}

// Appends the whole record or nothing: a write, flush or close that fails
// cuts the log back to its length before the record.
bool AppendWhole(const String_cl& path, const std::vector<unsigned char>& record) {
  LogFile log = OpenLocked(path);
  if (!log) return false;
  const int fd = _fileno(log.get());
  const long long lengthBefore = _filelengthi64(fd);
  const bool written =
      std::fwrite(record.data(), 1, record.size(), log.get()) == record.size() && std::fflush(log.get()) == 0;
  if (!written) {
    if (lengthBefore >= 0) _chsize_s(fd, lengthBefore);
    return false;
  }
  return std::fclose(log.release()) == 0;
}

}  // namespace

String_cl AppendErrorLogRecord(const String_cl& text) {
  const std::vector<unsigned char> record = RecordBytes(text);
  String_cl beside = LogBesideExecutable();
  if (!beside.IsEmpty() && AppendWhole(beside, record)) return beside;
  String_cl perUser = LogInStateFolder();
  if (!perUser.IsEmpty() && AppendWhole(perUser, record)) return perUser;
  return {};
}

}  // namespace Base_ns
