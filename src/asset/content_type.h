#pragma once

#include <string_view>

namespace vexa {

// The content type for a file extension (no leading "."), ASCII case ignored,
// in small letters; empty when the table has no row for it.
std::string_view content_type_for_extension(std::string_view ext) noexcept;

// The content type for a path, chosen by the extension of its last component
// (components as in same_path). "application/octet-stream" when that component
// has no extension (no ".", only a leading ".", or ".."), the extension is not
// valid UTF-8, or the table has no row for it.
std::string_view content_type_for_path(std::string_view path) noexcept;

}  // namespace vexa
