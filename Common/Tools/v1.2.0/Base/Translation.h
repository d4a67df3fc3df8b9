// The texts of the makers' library and of the dialog in the user's
// language (posix/MessageCatalogue.h says how the language is chosen).
// A text is written in the system's own words and passed through
// Translated where it is shown; a text stored for later (a table's
// message) is marked with TranslatableText and translated where it is
// shown. The error log keeps the system's own texts.
#pragma once

#include "Base/String.h"

namespace Base_ns {

String_cl Translated(const String_cl& text);

// Marks a text for the catalogue; gives the text itself.
constexpr const WCHAR* TranslatableText(const WCHAR* text) { return text; }

// The translation of pattern with "%1", "%2", ... replaced by the values in
// order, so that a translation may place them where its language needs.
String_cl TranslatedWith(const WCHAR* pattern, const String_cl& first);
String_cl TranslatedWith(const WCHAR* pattern, const String_cl& first, const String_cl& second);
String_cl TranslatedWith(const WCHAR* pattern, const String_cl& first, const String_cl& second, const String_cl& third);

}  // namespace Base_ns
