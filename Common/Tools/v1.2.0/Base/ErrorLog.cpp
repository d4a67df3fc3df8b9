#include "Base/ErrorLog.h"

#include "Base/ErrorLogFile.h"
#include "posix/PathText.h"
#include "win32/Kernel32.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Base_ns {
namespace {

// The executable's full path, however long it is; empty when it cannot be read.
String_cl ExecutablePath() {
  std::vector<WCHAR> buffer(1024);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) return String_cl(buffer.data(), static_cast<int>(length));
    buffer.resize(buffer.size() * 2);
  }
}

// The executable's folder up to and including the last '/'. Empty when
// the path names no folder: the log never lands in the current folder by
// accident.
String_cl ExecutableFolder() {
  const String_cl executable = ExecutablePath();
  for (int i = executable.GetLength() - 1; i >= 0; --i) {
    if (executable.GetAt(i) == u'/') return String_cl(executable.GetString(), i + 1);
  }
  return {};
}

// An installed program (cmake --install, the Debian package) finds the
// marker that the install step puts beside its share folder; a program run
// from its build tree, or copied alone, does not.
bool IsInstalled(const String_cl& executableFolder) {
  const std::string marker = posix::WideToPathBytes(executableFolder.View()) + VORLANE_INSTALLED_MARKER;
  struct stat info {};
  return stat(marker.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An absolute folder from the environment, or empty.
String_cl AbsoluteFolderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return String_cl(posix::PathBytesToWide(value).c_str());
}

// The per-user log's folder, made when missing, with a '/' at its end.
// Empty when there is no absolute state or home folder.
String_cl StateFolder() {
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
  return folder.Append(u"/");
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

// The log's path when the log in folder took the record, else empty.
String_cl AppendIn(const String_cl& folder, const std::vector<unsigned char>& record) {
  if (folder.IsEmpty() || !AppendToLogIn(posix::WideToPathBytes(folder.View()), record)) return {};
  String_cl path = folder;
  return path.Append(u"Error.log");
}

}  // namespace

String_cl AppendErrorLogRecord(const String_cl& text) {
  const std::vector<unsigned char> record = RecordBytes(text);
  const String_cl executableFolder = ExecutableFolder();
  if (!executableFolder.IsEmpty() && !IsInstalled(executableFolder)) {
    String_cl beside = AppendIn(executableFolder, record);
    if (!beside.IsEmpty()) return beside;
  }
  return AppendIn(StateFolder(), record);
}

}  // namespace Base_ns
