#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::gtk {

// Language tags from POSIX locale names in order of preference (as
// g_get_language_names gives them): "de_AT.UTF-8@euro" gives "de-AT"; "C",
// "POSIX" and repeats are left out.
std::vector<std::string> language_tags(std::span<const std::string_view> locale_names);

}  // namespace vexa::gtk
