#pragma once

// Whether a download's suggested name can be a file's name, and how a long one
// is made to fit. Plain C++, shared by every backend.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// What a file system counts a name's length in: Linux's in UTF-8 bytes, NTFS's in UTF-16 units.
enum class NameUnit { Utf8Byte, Utf16Unit };

// The longest name a file system allows, in its unit.
inline constexpr std::size_t kNameLimit = 255;

// The first control character of UTF-8 `name` (U+0000 to U+001F, U+007F to
// U+009F) as "U+XXXX at byte N", or nullopt when it has none.
std::optional<std::string> control_character(std::string_view name);

// Whether `header` (a Content-Disposition value) percent-encodes a control
// byte, which a name handed over as a C string would lose silently (a NUL
// ends it).
bool encodes_control_character(std::string_view header);

// UTF-8 `name` shortened to at most `limit` units: the extension (from the last
// "." that is not the first character) is kept when it fits with one character
// before it, and the cut falls between characters. `name` itself when it fits.
std::string fit_file_name(std::string_view name, std::size_t limit, NameUnit unit);

// The name saved instead of one refused: "download" with `name`'s extension when
// that is clean, else "download".
std::string fallback_file_name(std::string_view name);

// The line on stderr that says a suggested name was refused for `fault` and
// the download saved as `saved_as` instead.
std::string refused_name_line(std::string_view fault, std::string_view saved_as);

// `name` when `taken` reports it free, else the first free of "stem (1).ext",
// "stem (2).ext", ... (the extension is the text from the last "." that is not
// the first character), each cut in its stem to `limit` `unit`s. Gives up
// after 9999 tries and returns the last one.
std::string unique_file_name(std::string_view name, const std::function<bool(const std::string&)>& taken,
                             std::size_t limit, NameUnit unit);

}  // namespace vexa
