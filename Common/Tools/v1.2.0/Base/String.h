// String_cl: the library's shared UTF-16 string.
//
// A value refers to a reference-counted, NUL-terminated buffer that copies
// share; the first change to a shared buffer copies it (copy on write).
// Lengths and positions count UTF-16 code units. Running out of memory
// throws std::bad_alloc.
#pragma once

#include "win32/WinTypes.h"

#include <string_view>

namespace Base_ns {

class String_cl {
 public:
  String_cl() noexcept = default;
  String_cl(const WCHAR* text);  // NOLINT(google-explicit-constructor): literals convert
  String_cl(const WCHAR* text, int length);
  explicit String_cl(std::u16string_view text);

  // The decimal text of value, as "%d" writes it.
  static String_cl FromInt(int value);

  String_cl(const String_cl& other) noexcept;
  String_cl(String_cl&& other) noexcept;
  String_cl& operator=(const String_cl& other) noexcept;
  String_cl& operator=(String_cl&& other) noexcept;
  ~String_cl();

  // Appends return the string itself, so appends chain.
  String_cl& Append(const WCHAR* text);
  String_cl& Append(const String_cl& other);
  String_cl& Append(int value);

  // The last count units (the whole string when count exceeds the length,
  // empty when count is 0 or negative).
  String_cl Right(int count) const;

  // Replaces every occurrence of from by to, scanning left to right without
  // overlaps; returns the number of replacements. An empty from changes nothing.
  int Replace(const WCHAR* from, const WCHAR* to);

  int GetLength() const noexcept;
  bool IsEmpty() const noexcept;
  WCHAR GetAt(int index) const noexcept;  // 0 outside the string

  // Raw access for the platform layer: always NUL-terminated, never null.
  const WCHAR* GetString() const noexcept;
  std::u16string_view View() const noexcept;

  int Compare(const String_cl& other) const noexcept;
  friend bool operator==(const String_cl& a, const String_cl& b) noexcept { return a.View() == b.View(); }
  friend bool operator==(const String_cl& a, const WCHAR* b) noexcept {
    return a.View() == std::u16string_view(b != nullptr ? b : u"");
  }

 private:
  struct Buffer;

  void Release() noexcept;
  // Makes the buffer unshared with room for capacity units; keeps the text.
  void PrepareToWrite(int capacity);
  void AppendUnits(const WCHAR* units, int count);

  Buffer* buffer_ = nullptr;  // null is the empty string
};

}  // namespace Base_ns
