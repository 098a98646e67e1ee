#pragma once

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

}  // namespace vexa::gtk
