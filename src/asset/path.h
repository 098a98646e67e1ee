#pragma once

#include <string_view>

namespace vexa {

// Walks a path's components the way bundle lookups compare them: split at "/"
// and "\", empty and "." components skipped except a "." that comes first.
class PathComponents {
 public:
  explicit constexpr PathComponents(std::string_view path) noexcept : rest_(path) {}

  // Stores the next component in `out`; false when none is left.
  constexpr bool next(std::string_view& out) noexcept {
    while (!rest_.empty()) {
      std::size_t n = 0;
      while (n < rest_.size() && !is_separator(rest_[n])) ++n;
      std::string_view part = rest_.substr(0, n);
      rest_.remove_prefix(n < rest_.size() ? n + 1 : n);
      const bool first = first_;
      first_ = false;
      if (part.empty() || (part == "." && !first)) continue;
      out = part;
      return true;
    }
    return false;
  }

  static constexpr bool is_separator(char c) noexcept { return c == '/' || c == '\\'; }

 private:
  std::string_view rest_;
  bool first_ = true;
};

// True when `path` starts at a root ("/", "\") or a drive prefix ("C:").
constexpr bool has_root(std::string_view path) noexcept {
  if (path.empty()) return false;
  if (PathComponents::is_separator(path[0])) return true;
  const char c = path[0];
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter && path.size() >= 2 && path[1] == ':';
}

}  // namespace vexa
