// The user's language for the programs' texts, and the catalogue that
// translates them.
//
// The texts in the sources are the system's own (most of them Chinese) and
// are the catalogue's keys. The locale is the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty: "C", "POSIX" and Chinese locales
// ("zh", "zh_CN.UTF-8", ...) keep the system's own texts; any other locale
// gets the English catalogue, vorlane.mo in en/LC_MESSAGES/ of
// share/locale beside the installed program (bin/../share/locale), or of
// the build tree's share/locale for a program that runs from its build.
//
// The catalogue is read by this module, not through the C library's
// gettext, so that it takes effect whether or not the machine has the
// locale generated, and no setlocale call is needed.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace posix {

// The translation of text in the user's language, or text itself when the
// user's language is the system's own or the catalogue lacks it. The
// catalogue is read on the first call; every call may come from any thread.
std::string_view Translated(std::string_view text);

// Marks a text for the catalogue where it is stored for later translation
// (a table); gives the text itself.
constexpr const char* TranslatableText(const char* text) { return text; }

// The locale name the environment gives (LC_ALL, LC_MESSAGES, LANG: the
// first set and not empty), or "" when none is.
std::string EnvironmentLocale();

// True when the locale keeps the system's own texts: "", "C", "POSIX" and
// Chinese locales, with or without a codeset or modifier.
bool KeepsOwnTexts(std::string_view locale);

// The texts of a compiled message catalogue (the .mo format of GNU
// gettext, either byte order): original to translation. Nothing when the
// bytes are not a whole catalogue. Plural forms and contexts are not used
// by the programs and are left out.
using Catalogue = std::unordered_map<std::string, std::string>;
std::optional<Catalogue> ParseCatalogue(std::span<const std::byte> bytes);

}  // namespace posix
