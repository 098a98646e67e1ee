#pragma once

#include <windows.h>

#include <string>

namespace vexa::win32 {

// The locale name of UI language `language` ("en-US", or a neutral name such
// as "en"), or empty when the system knows no name for it: the web view then
// keeps its own default.
std::wstring language_tag(LANGID language);

}  // namespace vexa::win32
