/*
 * Looks texts up in the message catalogue, converting UTF-16 to bytes and back, and fills numbered
 * placeholders. A pattern is translated before its values go in, so the lookup sees the bare
 * pattern and the values stay untranslated.
 */
#include "Base/Translation.h"

#include "posix/MessageCatalogue.h"
#include "posix/PathText.h"

#include <initializer_list>

namespace Base_ns {
namespace {

// Each placeholder is replaced once, in one pass, so that a value that
// holds "%2" stays as it is.
String_cl Filled(const String_cl& pattern, std::initializer_list<const String_cl*> values) {
  const std::u16string_view text = pattern.View();
  std::u16string filled;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only one digit is read: "%10" is the first value followed by "0". With two values, "%3"
    // stays in the text as written, as do "%0" and a final "%".
    if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
      const std::size_t index = text[i + 1] - u'1';
      if (index < values.size()) {
        filled.append((*(values.begin() + index))->View());
        ++i;
        continue;
      }
    }
    filled.push_back(text[i]);
  }
  return String_cl(std::u16string_view(filled));
}

}  // namespace

String_cl Translated(const String_cl& text) {
  const std::string original = posix::WideToPathBytes(text.View());
  const std::string_view translation = posix::Translated(original);
  // A result that still points at our own bytes means no translation, so the text is returned
  // without converting it back.
  if (translation.data() == original.data()) return text;
  return String_cl(std::u16string_view(posix::PathBytesToWide(translation)));
}

String_cl TranslatedWith(const WCHAR* pattern, const String_cl& first) { return Filled(Translated(pattern), {&first}); }

String_cl TranslatedWith(const WCHAR* pattern, const String_cl& first, const String_cl& second) {
  return Filled(Translated(pattern), {&first, &second});
}

String_cl TranslatedWith(const WCHAR* pattern, const String_cl& first, const String_cl& second,
                         const String_cl& third) {
  return Filled(Translated(pattern), {&first, &second, &third});
}

}  // namespace Base_ns
