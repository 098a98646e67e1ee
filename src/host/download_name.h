#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vexa {

// The name a download is saved under: the last component of `suggested`
// (split at "/" and "\"), or "download" when that is empty, "." or "..".
std::string download_file_name(std::string_view suggested);

// `name` when `taken` reports it free, else the first free of "stem (1).ext",
// "stem (2).ext", ... (the extension is the text from the last "." that is not
// the first character). Gives up after 9999 tries and returns the last one.
std::string unique_file_name(std::string_view name,
                             const std::function<bool(const std::string&)>& taken);

}  // namespace vexa
