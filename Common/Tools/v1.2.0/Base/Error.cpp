/*
 * Builds errors whose texts and time are fixed at construction, then reports them by kind. The
 * base constructor shortens the path, stamps the local time and picks the message from the
 * caller's table, which is not read again afterwards. A system error sends its description to the
 * log and then shows a box; a user error shows only a box, with its message translated at that
 * moment.
 */
#include "Base/Error.h"

#include "Base/ErrorLog.h"
#include "Base/Translation.h"
#include "win32/Kernel32.h"
#include "win32/User32.h"

namespace Base_ns {
namespace {

String_cl FileNameOf(const String_cl& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i) {
    const WCHAR unit = path.GetAt(i);
    // For "src/A.h" the length is 7 and the slash is at 3, so the last 7 - 1 - 3 = 3 units, "A.h",
    // remain. A path ending in a separator gives an empty name.
    if (unit == u'\\' || unit == u'/') return path.Right(path.GetLength() - 1 - i);
  }
  return path;
}

String_cl CurrentTimeStamp() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  String_cl stamp;
  // Numbers are appended without leading zeros, so a stamp reads like 2024-3-7 9:5:2:40 and does
  // not sort as text.
  stamp.Append(now.wYear).Append(u"-").Append(now.wMonth).Append(u"-").Append(now.wDay);
  stamp.Append(u" ");
  stamp.Append(now.wHour).Append(u":").Append(now.wMinute).Append(u":").Append(now.wSecond);
  stamp.Append(u":").Append(now.wMilliseconds);
  return stamp;
}

String_cl LookUpMessage(int code, const ErrorItem_cl* table, int count) {
  // A null table or a count of 0 skips the loop and gives the fallback text. With duplicate codes
  // the earliest entry wins.
  for (int i = 0; table != nullptr && i < count; ++i) {
    if (table[i].code == code) return table[i].message;
  }
  return String_cl(TranslatableText(u"Unexpected Error."));
}

}  // namespace

Error_cl::Error_cl(int line, const String_cl& filePath, const String_cl& className, int code, const ErrorItem_cl* table,
                   int count, const String_cl& remark, const String_cl& reason)
    : line(line) {
  fileName = FileNameOf(filePath);
  this->className = className;
  this->remark = remark;
  timeStamp = CurrentTimeStamp();
  message = LookUpMessage(code, table, count);
  this->reason = reason;
}

Error_cl::~Error_cl() = default;

SysError_cl::SysError_cl(int line, const String_cl& filePath, const String_cl& className, int code,
                         const ErrorItem_cl* table, int count, const String_cl& remark, const String_cl& reason)
    : Error_cl(line, filePath, className, code, table, count, remark, reason) {}

void SysError_cl::Report(HWND owner) const {
  const String_cl description = Describe();
  if (AppendErrorLogRecord(description).IsEmpty()) {
    // No log took the record; show the description itself so that nothing
    // is lost. The record stays in the system's own texts, as the log
    // would have kept it.
    MessageBoxW(owner, description.GetString(), Translated(u"系统错误").GetString(), MB_OK);
    return;
  }
  MessageBoxW(owner, Translated(u"出现严重错误，详细信息请看日志。").GetString(), Translated(u"系统错误").GetString(),
              MB_OK);
}

String_cl SysError_cl::Describe() const {
  String_cl text;
  text.Append(u"时间:    ").Append(timeStamp).Append(u"\r\n");
  text.Append(u"信息:    ").Append(message).Append(u"\r\n");
  if (!remark.IsEmpty()) {
    String_cl indented = remark;
    // Nine spaces match the label's width where a Chinese character takes two columns (4 + 1 + 4),
    // so later lines of the remark start under its first.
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
                           const ErrorItem_cl* table, int count, const String_cl& remark, const String_cl& reason)
    : Error_cl(line, filePath, className, code, table, count, remark, reason) {}

void UserError_cl::Report(HWND owner) const {
  // Only the message is translated here; remark and reason are appended as they were given.
  // Appending leaves the stored message unchanged, because a shared buffer is copied before its
  // first change.
  String_cl text = Translated(message);
  if (!remark.IsEmpty()) text.Append(u"\r\n").Append(remark);
  if (!reason.IsEmpty()) text.Append(u"\r\n").Append(reason);
  MessageBoxW(owner, text.GetString(), Translated(u"用户错误").GetString(), MB_OK);
}

String_cl UserError_cl::Describe() const {
  // Unlike the box, this text keeps the untranslated message and leaves out the reason.
  String_cl text = message;
  if (!remark.IsEmpty()) text.Append(u"\r\n").Append(remark);
  return text;
}

int UserError_cl::IsSystemError() const { return 0; }

}  // namespace Base_ns
