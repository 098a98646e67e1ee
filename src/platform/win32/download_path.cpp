#include "platform/win32/download_path.h"

#include "host/download_name.h"
#include "platform/win32/utf.h"

namespace vexa::win32 {

constexpr std::wstring_view kExtended = L"\\\\?\\";
constexpr std::wstring_view kExtendedUnc = L"\\\\?\\UNC\\";

std::wstring plain_path(std::wstring_view path) {
  if (path.starts_with(kExtendedUnc)) return L"\\\\" + std::wstring(path.substr(kExtendedUnc.size()));
  if (!path.starts_with(kExtended)) return std::wstring(path);
  // Only a drive path has a plain form; "\\?\Volume{...}" stays as it is.
  const std::wstring_view rest = path.substr(kExtended.size());
  const bool drive = rest.size() >= 2 && rest[1] == L':' &&
                     ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'a' && rest[0] <= L'z'));
  if (drive) return std::wstring(rest);
  return std::wstring(path);
}

SavedPath saved_path(std::wstring_view path, const std::function<bool(const std::wstring&)>& taken) {
  const auto slash = path.find_last_of(L"\\/");
  const std::wstring folder(slash == std::wstring_view::npos ? L"" : path.substr(0, slash + 1));
  const std::string name = narrow(path.substr(folder.size()));
  SavedPath saved{.path = {}, .refused = control_character(name)};
  // The runtime made its own proposal unique; a name changed here may not be.
  auto used = [&](const std::string& candidate) { return taken(folder + widen(candidate)); };
  saved.path = folder + widen(unique_file_name(saved.refused ? fallback_file_name(name) : name, used, kNameLimit,
                                               NameUnit::Utf16Unit));
  return saved;
}

}  // namespace vexa::win32
