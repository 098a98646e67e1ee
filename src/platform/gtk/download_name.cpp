#include "platform/gtk/download_name.h"

#include <algorithm>


namespace vexa::gtk {

namespace {

constexpr std::string_view kSeparators = "/\\";
constexpr std::string_view kFallbackName = "download";
constexpr std::string_view kFallbackFolder = "Downloads";

// Keeps at least one character, so the root "/" stays "/" instead of becoming empty.
std::string_view without_trailing_separators(std::string_view path) noexcept {
  while (path.size() > 1 && kSeparators.find(path.back()) != std::string_view::npos) path.remove_suffix(1);
  return path;
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
  auto slash = suggested.find_last_of(kSeparators);
  auto last = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
  // A name of dots alone gives npos, which the minimum turns into its full length: ".." empties
  // and falls back.
  last.remove_prefix(std::min(last.find_first_not_of('.'), last.size()));
  return std::string(last.empty() ? kFallbackName : last);
}

std::string download_folder(std::optional<std::string_view> desktop_folder, std::string_view home) {
  home = without_trailing_separators(home);
  if (desktop_folder && !desktop_folder->empty() && without_trailing_separators(*desktop_folder) != home) {
    return std::string(*desktop_folder);
  }
  return std::string(home) + "/" + std::string(kFallbackFolder);
}

}  // namespace vexa::gtk
