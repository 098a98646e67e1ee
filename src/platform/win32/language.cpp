/*
 * Converts a language identifier to a locale name through the system's own table.
 */
#include "platform/win32/language.h"

namespace vexa::win32 {

std::wstring language_tag(LANGID language) {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const int length = LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH,
                                      LOCALE_ALLOW_NEUTRAL_NAMES);
  // The length includes the terminator: "en-US" returns 6 and keeps 5. Zero means failure, and 1
  // an empty name.
  return length > 1 ? std::wstring(name, static_cast<std::size_t>(length - 1)) : std::wstring();
}

}  // namespace vexa::win32
