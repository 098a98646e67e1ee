#include "platform/win32/download_path.h"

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

}  // namespace vexa::win32
