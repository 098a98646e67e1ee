#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::win32 {

// `path` without an extended-length prefix: "\\?\C:\x" gives "C:\x" and
// "\\?\UNC\server\share\x" gives "\\server\share\x"; any other path (a volume GUID path too) is
// unchanged.
std::wstring plain_path(std::wstring_view path);

// Where a download proposed at `path` is saved, and why its name was refused.
struct SavedPath {
  std::wstring path;
  std::optional<std::string> refused;  // the control character found, when the name was replaced
};

// `path` with its last component cut to NTFS's 255 UTF-16 units, keeping the
// extension, or replaced by a plain name when it has a control character, then
// numbered before its extension where `taken` reports the full path used.
SavedPath saved_path(std::wstring_view path, const std::function<bool(const std::wstring&)>& taken);

}  // namespace vexa::win32
