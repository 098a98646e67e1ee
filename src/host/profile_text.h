#pragma once

// Whether the text stored under the profile's key is one the page can read as
// a profile: the same judgement the page makes with JSON.parse, made without
// a script engine so that the host can tell a readable save copy from one
// whose profile text was damaged. Plain C++, no display.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexa::saves {

// The code units of `bytes` read as UTF-16LE (how the web engine stores
// local-storage values); nothing for an odd count of bytes.
std::optional<std::u16string> from_utf16le(std::span<const unsigned char> bytes);

// Whether `text` is JSON as JSON.parse takes it (lone surrogates inside
// strings included) whose top value is an object; an empty text counts, since
// the page reads it as no profile at all and starts from its defaults.
bool parses_as_profile(std::u16string_view text);

}  // namespace vexa::saves
