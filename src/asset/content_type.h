#pragma once

#include <string_view>

namespace vexa {

// The content type for a file extension (no leading "."), ASCII case ignored,
// in small letters; empty when the table has no row for it.
std::string_view content_type_for_extension(std::string_view ext) noexcept;

// The content type for a file name (one path component) by its extension: the
// text after its last "."; none when it has no ".", only a leading ".", or is
// "..". "application/octet-stream" when there is none, it is empty or not valid
// UTF-8, or the table has no row for it.
std::string_view content_type_for_name(std::string_view name) noexcept;

// content_type_for_name of the path's last component (components as in same_path).
std::string_view content_type_for_path(std::string_view path) noexcept;

}  // namespace vexa
