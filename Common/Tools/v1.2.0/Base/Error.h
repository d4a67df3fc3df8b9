// The error model: Error_cl and its two kinds, and the entries of the
// modules' code tables.
//
// A module raises by building its table, constructing a SysError_cl or a
// UserError_cl from it and throwing it by value; handlers catch a reference
// to const Error_cl and call Report.
#pragma once

#include "Base/String.h"
#include "Base/Translation.h"
#include "win32/WinTypes.h"

namespace Base_ns {

// One entry of a module's code table.
class ErrorItem_cl {
 public:
  int code;
  String_cl message;
};

class Error_cl {
 public:
  // Tells the user about the error; owner may be null.
  virtual void Report(HWND owner) const = 0;
  // The error's text, built anew on each call.
  virtual String_cl Describe() const = 0;
  // 1 for a system error, 0 for a user error.
  virtual int IsSystemError() const = 0;
  virtual ~Error_cl();

  Error_cl& operator=(const Error_cl&) = delete;

  int GetLine() const noexcept { return line; }
  const String_cl& GetFileName() const noexcept { return fileName; }
  const String_cl& GetClassName() const noexcept { return className; }
  const String_cl& GetMessage() const noexcept { return message; }
  const String_cl& GetRemark() const noexcept { return remark; }
  const String_cl& GetTimeStamp() const noexcept { return timeStamp; }
  // Why the platform failed, in its own words ("16-bit samples are not
  // supported", "No space left on device"); empty when it gave none. It
  // is shown beside the error, never part of its description or its log
  // record.
  const String_cl& GetReason() const noexcept { return reason; }

 protected:
  // filePath is cut to what follows its last '\' or '/'; the message is the
  // first table entry with code, or "Unexpected Error.".
  Error_cl(int line, const String_cl& filePath, const String_cl& className, int code, const ErrorItem_cl* table,
           int count, const String_cl& remark, const String_cl& reason = String_cl());
  // Copies keep the time stamp of the original.
  Error_cl(const Error_cl& other) = default;

  int line;
  String_cl fileName;
  String_cl className;
  String_cl message;
  String_cl remark;
  String_cl timeStamp;
  String_cl reason;
};

// A failure inside the program or the platform: logged, then a fixed box.
class SysError_cl : public Error_cl {
 public:
  SysError_cl(int line, const String_cl& filePath, const String_cl& className, int code, const ErrorItem_cl* table,
              int count, const String_cl& remark, const String_cl& reason = String_cl());
  SysError_cl(const SysError_cl& other) = default;

  void Report(HWND owner) const override;
  String_cl Describe() const override;
  int IsSystemError() const override;
};

// A failure the user can remedy: its message in a box, and the reason,
// when there is one, on a line of its own below.
class UserError_cl : public Error_cl {
 public:
  UserError_cl(int line, const String_cl& filePath, const String_cl& className, int code, const ErrorItem_cl* table,
               int count, const String_cl& remark, const String_cl& reason = String_cl());
  UserError_cl(const UserError_cl& other) = default;

  void Report(HWND owner) const override;
  String_cl Describe() const override;
  int IsSystemError() const override;
};

}  // namespace Base_ns
