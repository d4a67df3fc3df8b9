/*
 * Scans once and forgets the last dot at each separator, so "a.b\c" yields the end of the string.
 */
#include "win32/Shlwapi.h"

LPCWSTR PathFindExtensionW(LPCWSTR path) {
  if (path == nullptr) return nullptr;
  LPCWSTR lastDot = nullptr;
  LPCWSTR cursor = path;
  for (; *cursor != u'\0'; ++cursor) {
    if (*cursor == u'\\' || *cursor == u'/') {
      lastDot = nullptr;
    } else if (*cursor == u'.') {
      lastDot = cursor;
    }
  }
  return lastDot != nullptr ? lastDot : cursor;
}
