#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <vector>

namespace vexa {

// Whether the window gets the dark theme: only when the desktop's colour
// scheme is "prefer-dark" (no value: the desktop says nothing) and high
// contrast is off.
bool use_dark_theme(std::optional<std::string_view> color_scheme, bool high_contrast) noexcept;

// The name a download is saved under: the last component of `suggested`
// (split at "/" and "\"), or "download" when that is empty, "." or "..".
std::string download_file_name(std::string_view suggested);

// `name` when `taken` reports it free, else the first free of "stem (1).ext",
// "stem (2).ext", ... (the extension is the text from the last "." that is not
// the first character). Gives up after 9999 tries and returns the last one.
std::string unique_file_name(std::string_view name,
                             const std::function<bool(const std::string&)>& taken);

// Language tags from locale names in order of preference: "de_AT.UTF-8@euro"
// gives "de-AT"; "C", "POSIX" and repeats are left out.
std::vector<std::string> language_tags(std::span<const std::string_view> locale_names);

}  // namespace vexa
