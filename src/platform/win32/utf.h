#pragma once

#include <string>
#include <string_view>

namespace vexa::win32 {

// UTF-16 from UTF-8; an ill-formed sequence becomes U+FFFD.
std::wstring widen(std::string_view text);

// UTF-8 from UTF-16; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view text);

}  // namespace vexa::win32
