/*
 * Implements a copy-on-write UTF-16 string over one reference-counted heap block. Copies only
 * raise the count, and changes to the text go through AppendUnits, which calls PrepareToWrite to
 * get an unshared block with enough room before it writes. Replace builds a second string and
 * moves it in. A null buffer stands for the empty string, so readers go through GetLength and
 * GetString, which handle it.
 */
#include "Base/String.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace Base_ns {

// The header of a block whose text follows it directly in the same allocation, so one allocation
// and one release serve both.
struct String_cl::Buffer {
  std::atomic<int> references;
  int length;
  int capacity;  // units, without the terminating NUL

  WCHAR* Units() noexcept { return reinterpret_cast<WCHAR*>(this + 1); }

  static Buffer* Allocate(int capacity) {
    // Keeps the size of the whole block, header and NUL included, within an int. The test comes
    // before the size is computed.
    if (capacity < 0 || capacity > (INT_MAX - static_cast<int>(sizeof(Buffer))) / 2 - 1) {
      throw std::bad_alloc();
    }
    const std::size_t bytes = sizeof(Buffer) + (static_cast<std::size_t>(capacity) + 1) * sizeof(WCHAR);
    void* memory = ::operator new(bytes);
    // The count starts at 1, the reference of the string that asked for the block.
    auto* buffer = new (memory) Buffer{{1}, 0, capacity};
    buffer->Units()[0] = u'\0';
    return buffer;
  }

  static void Free(Buffer* buffer) noexcept {
    buffer->~Buffer();
    ::operator delete(buffer);
  }
};

namespace {

int LengthOf(const WCHAR* text) {
  if (text == nullptr) return 0;
  const std::size_t length = std::char_traits<char16_t>::length(text);
  if (length > static_cast<std::size_t>(INT_MAX / 2)) throw std::bad_alloc();
  return static_cast<int>(length);
}

int CheckedSum(int a, int b) {
  // Tests before adding, because signed overflow is undefined. b must not be negative.
  if (a > INT_MAX - b) throw std::bad_alloc();
  return a + b;
}

}  // namespace

String_cl::String_cl(const WCHAR* text) : String_cl(text, LengthOf(text)) {}

// The text needs no NUL, as exactly length units are copied. A null text or a length of 0 or less
// leaves the buffer null.
String_cl::String_cl(const WCHAR* text, int length) {
  if (text != nullptr && length > 0) AppendUnits(text, length);
}

String_cl::String_cl(std::u16string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX / 2)) throw std::bad_alloc();
  if (!text.empty()) AppendUnits(text.data(), static_cast<int>(text.size()));
}

String_cl String_cl::FromInt(int value) {
  // The longest result, -2147483648, takes 11 characters and a NUL, so 16 are enough.
  char digits[16];
  const int count = std::snprintf(digits, sizeof digits, "%d", value);
  WCHAR units[16];
  for (int i = 0; i < count; ++i) units[i] = static_cast<WCHAR>(digits[i]);
  return String_cl(units, count);
}

// Relaxed order is enough here: other already holds a reference, so the block cannot go away
// during the copy.
String_cl::String_cl(const String_cl& other) noexcept : buffer_(other.buffer_) {
  if (buffer_ != nullptr) buffer_->references.fetch_add(1, std::memory_order_relaxed);
}

String_cl::String_cl(String_cl&& other) noexcept : buffer_(other.buffer_) { other.buffer_ = nullptr; }

// Safe on itself: the new reference is taken before the old one goes.
String_cl& String_cl::operator=(const String_cl& other) noexcept {  // NOLINT(bugprone-unhandled-self-assignment)
  if (other.buffer_ != nullptr) other.buffer_->references.fetch_add(1, std::memory_order_relaxed);
  Release();
  buffer_ = other.buffer_;
  return *this;
}

String_cl& String_cl::operator=(String_cl&& other) noexcept {
  // Without this test a self-move would release the text and then keep a null buffer.
  if (this != &other) {
    Release();
    buffer_ = other.buffer_;
    other.buffer_ = nullptr;
  }
  return *this;
}

String_cl::~String_cl() { Release(); }

void String_cl::Release() noexcept {
  // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
  // The acquire and release order makes the other owners' use of the block finish before it is
  // freed.
  if (buffer_ != nullptr && buffer_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Buffer::Free(buffer_);
  }
  buffer_ = nullptr;
}

void String_cl::PrepareToWrite(int capacity) {
  const bool shared = buffer_ != nullptr && buffer_->references.load(std::memory_order_acquire) > 1;
  if (buffer_ != nullptr && !shared && buffer_->capacity >= capacity) return;
  const int length = GetLength();
  int newCapacity = capacity;
  // Doubling applies only to an unshared buffer: one of capacity 12 that needs 13 gets 24. A first
  // or shared buffer gets just the capacity asked for, and past INT_MAX / 4 doubling stops so that
  // the product cannot overflow.
  if (buffer_ != nullptr && !shared) {
    // Growing an unshared buffer: leave room so that chained appends stay linear.
    newCapacity = std::max(capacity, buffer_->capacity <= INT_MAX / 4 ? buffer_->capacity * 2 : capacity);
  }
  // Allocation comes before Release, so a bad_alloc leaves the string as it was and the old text
  // is still there to copy.
  Buffer* fresh = Buffer::Allocate(newCapacity);
  if (length > 0) std::memcpy(fresh->Units(), buffer_->Units(), static_cast<std::size_t>(length) * sizeof(WCHAR));
  fresh->length = length;
  fresh->Units()[length] = u'\0';
  Release();
  buffer_ = fresh;
}

// Adds count units at the end. The capacity passed on is the new total length, so the old text
// fits in whatever buffer PrepareToWrite leaves.
void String_cl::AppendUnits(const WCHAR* units, int count) {
  if (count <= 0) return;
  const int length = GetLength();
  const int newLength = CheckedSum(length, count);
  // When units lie in our own buffer (s.Append(s)), keep that buffer alive
  // while the text moves to a new one.
  String_cl keepAlive;
  // The extra reference makes the buffer count as shared, so PrepareToWrite moves to a new one
  // even when there is room, and units stays valid until keepAlive goes.
  if (buffer_ != nullptr && units >= buffer_->Units() && units <= buffer_->Units() + buffer_->length) {
    keepAlive = *this;
  }
  PrepareToWrite(newLength);
  std::memmove(buffer_->Units() + length, units, static_cast<std::size_t>(count) * sizeof(WCHAR));
  buffer_->length = newLength;
  buffer_->Units()[newLength] = u'\0';
}

String_cl& String_cl::Append(const WCHAR* text) {
  AppendUnits(text, LengthOf(text));
  return *this;
}

String_cl& String_cl::Append(const String_cl& other) {
  AppendUnits(other.GetString(), other.GetLength());
  return *this;
}

String_cl& String_cl::Append(int value) { return Append(FromInt(value)); }

String_cl String_cl::Right(int count) const {
  const int length = GetLength();
  if (count <= 0) return String_cl();
  if (count >= length) return *this;
  // For report.txt and a count of 3, the copy starts at 10 - 3 = 7 and gives txt.
  return String_cl(GetString() + (length - count), count);
}

// Searches the untouched original and writes to result, so inserted text is not searched again,
// and to may contain from. Replacing aa by b in aaa gives ba and returns 1.
int String_cl::Replace(const WCHAR* from, const WCHAR* to) {
  const std::u16string_view pattern(from != nullptr ? from : u"");
  const std::u16string_view replacement(to != nullptr ? to : u"");
  if (pattern.empty() || IsEmpty()) return 0;
  const std::u16string_view text = View();
  String_cl result;
  int replaced = 0;
  std::size_t start = 0;
  for (std::size_t hit = text.find(pattern); hit != std::u16string_view::npos; hit = text.find(pattern, start)) {
    result.AppendUnits(text.data() + start, static_cast<int>(hit - start));
    result.AppendUnits(replacement.data(), static_cast<int>(replacement.size()));
    start = hit + pattern.size();
    ++replaced;
  }
  // With no match result is still empty, and moving it in would wipe the text.
  if (replaced == 0) return 0;
  result.AppendUnits(text.data() + start, static_cast<int>(text.size() - start));
  *this = std::move(result);
  return replaced;
}

int String_cl::GetLength() const noexcept { return buffer_ != nullptr ? buffer_->length : 0; }

bool String_cl::IsEmpty() const noexcept { return GetLength() == 0; }

WCHAR String_cl::GetAt(int index) const noexcept {
  return index >= 0 && index < GetLength() ? buffer_->Units()[index] : u'\0';
}

const WCHAR* String_cl::GetString() const noexcept { return buffer_ != nullptr ? buffer_->Units() : u""; }

std::u16string_view String_cl::View() const noexcept {
  return std::u16string_view(GetString(), static_cast<std::size_t>(GetLength()));
}

// Orders by the numeric value of the code units, not by language rules; the result is negative,
// zero or positive.
int String_cl::Compare(const String_cl& other) const noexcept { return View().compare(other.View()); }

}  // namespace Base_ns
