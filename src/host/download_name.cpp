#include "host/download_name.h"

namespace vexa {

std::string download_file_name(std::string_view suggested) {
  auto slash = suggested.find_last_of("/\\");
  auto last = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return "download";
  return std::string(last);
}

std::string unique_file_name(std::string_view name,
                             const std::function<bool(const std::string&)>& taken) {
  constexpr int kMaxTries = 9999;
  std::string candidate(name);
  if (!taken(candidate)) return candidate;
  auto dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  auto stem = name.substr(0, dot);
  auto ext = name.substr(dot);
  for (int n = 1; n <= kMaxTries; ++n) {
    candidate = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(ext);
    if (!taken(candidate)) break;
  }
  return candidate;
}

}  // namespace vexa
