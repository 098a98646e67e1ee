#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::gtk {

// The name a download is saved under: the last component of `suggested`
// (split at "/" and "\") less its leading dots, so it is never hidden, or
// "download" when nothing is left.
std::string download_file_name(std::string_view suggested);

// The folder downloads are saved in: `desktop_folder`, unless it is missing,
// empty or `home` itself (trailing separators ignored), which gives the
// "Downloads" folder in `home`.
std::string download_folder(std::optional<std::string_view> desktop_folder, std::string_view home);

// `name` when `taken` reports it free, else the first free of "stem (1).ext",
// "stem (2).ext", ... (the extension is the text from the last "." that is not
// the first character). Gives up after 9999 tries and returns the last one.
std::string unique_file_name(std::string_view name,
                             const std::function<bool(const std::string&)>& taken);

}  // namespace vexa::gtk
