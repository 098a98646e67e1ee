/*
 * Turns locale names into language tags in one pass, keeping the first of equal tags.
 */
#include "platform/gtk/posix_locale.h"

#include <algorithm>

namespace vexa::gtk {

std::vector<std::string> language_tags(std::span<const std::string_view> locale_names) {
  std::vector<std::string> tags;
  for (auto name : locale_names) {
    // With neither mark present, npos keeps the whole name; "C.UTF-8" is cut to "C" and skipped
    // below.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") continue;
    std::string tag(name);
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace vexa::gtk
