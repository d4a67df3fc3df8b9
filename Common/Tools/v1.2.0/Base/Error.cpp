#include "Base/Error.h"

#include "win32/Kernel32.h"
#include "win32/User32.h"
#include "win32/WideStdio.h"

#include <memory>
#include <vector>

namespace Base_ns {
namespace {

String_cl FileNameOf(const String_cl& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i) {
    const WCHAR unit = path.GetAt(i);
    if (unit == u'\\' || unit == u'/') return path.Right(path.GetLength() - 1 - i);
  }
  return path;
}

String_cl CurrentTimeStamp() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  String_cl stamp;
  stamp.Append(now.wYear).Append(u"-").Append(now.wMonth).Append(u"-").Append(now.wDay);
  stamp.Append(u" ");
  stamp.Append(now.wHour).Append(u":").Append(now.wMinute).Append(u":").Append(now.wSecond);
  stamp.Append(u":").Append(now.wMilliseconds);
  return stamp;
}

String_cl LookUpMessage(int code, const ErrorItem_cl* table, int count) {
  for (int i = 0; table != nullptr && i < count; ++i) {
    if (table[i].code == code) return table[i].message;
  }
  return String_cl(u"Unexpected Error.");
}

// The executable's full path, however long it is.
String_cl ExecutablePath() {
  std::vector<WCHAR> buffer(1024);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) return String_cl(buffer.data(), static_cast<int>(length));
    buffer.resize(buffer.size() * 2);
  }
}

// The log beside the executable: its folder up to and including the last '/'.
String_cl ErrorLogPath() {
  const String_cl executable = ExecutablePath();
  int folderLength = 0;
  for (int i = executable.GetLength() - 1; i >= 0; --i) {
    if (executable.GetAt(i) == u'/') {
      folderLength = i + 1;
      break;
    }
  }
  String_cl path(executable.GetString(), folderLength);
  return path.Append(u"Error.log");
}

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

void WriteUtf16Le(std::FILE* file, const String_cl& text) {
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<std::size_t>(text.GetLength()) * 2);
  for (const char16_t unit : text.View()) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
}

}  // namespace

Error_cl::Error_cl(int line, const String_cl& filePath, const String_cl& className, int code, const ErrorItem_cl* table,
                   int count, const String_cl& remark)
    : line(line) {
  fileName = FileNameOf(filePath);
  this->className = className;
  this->remark = remark;
  timeStamp = CurrentTimeStamp();
  message = LookUpMessage(code, table, count);
}

Error_cl::~Error_cl() = default;

SysError_cl::SysError_cl(int line, const String_cl& filePath, const String_cl& className, int code,
                         const ErrorItem_cl* table, int count, const String_cl& remark)
    : Error_cl(line, filePath, className, code, table, count, remark) {}

void SysError_cl::Report(HWND owner) const {
  const String_cl logPath = ErrorLogPath();
  LogFile log(_wfsopen(logPath.GetString(), u"ab+", _SH_DENYRW));
  if (!log) {
    // The record cannot be written; show the description itself so that
    // nothing is lost.
    MessageBoxW(owner, Describe().GetString(), u"系统错误", MB_OK);
    return;
  }
  const unsigned char mark[2] = {0xFF, 0xFE};
  std::fwrite(mark, 1, sizeof mark, log.get());
  String_cl record = Describe();
  record.Append(u"\r\n\r\n");
  WriteUtf16Le(log.get(), record);
  log.reset();
  MessageBoxW(owner, u"出现严重错误，详细信息请看日志。", u"系统错误", MB_OK);
}

String_cl SysError_cl::Describe() const {
  String_cl text;
  text.Append(u"时间:    ").Append(timeStamp).Append(u"\r\n");
  text.Append(u"信息:    ").Append(message).Append(u"\r\n");
  if (!remark.IsEmpty()) {
    String_cl indented = remark;
    indented.Replace(u"\r\n", u"\r\n         ");
    text.Append(u"备注:    ").Append(indented).Append(u"\r\n");
  }
  text.Append(u"行号:    ").Append(line).Append(u"\r\n");
  if (!className.IsEmpty()) text.Append(u"类名:    ").Append(className).Append(u"\r\n");
  text.Append(u"文件:    ").Append(fileName);
  return text;
}

int SysError_cl::IsSystemError() const { return 1; }

UserError_cl::UserError_cl(int line, const String_cl& filePath, const String_cl& className, int code,
                           const ErrorItem_cl* table, int count, const String_cl& remark)
    : Error_cl(line, filePath, className, code, table, count, remark) {}

void UserError_cl::Report(HWND owner) const { MessageBoxW(owner, Describe().GetString(), u"用户错误", MB_OK); }

String_cl UserError_cl::Describe() const {
  String_cl text = message;
  if (!remark.IsEmpty()) text.Append(u"\r\n").Append(remark);
  return text;
}

int UserError_cl::IsSystemError() const { return 0; }

}  // namespace Base_ns
