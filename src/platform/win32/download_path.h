#pragma once

#include <string>
#include <string_view>

namespace vexa::win32 {

// `path` without an extended-length prefix: "\\?\C:\x" gives "C:\x" and
// "\\?\UNC\server\share\x" gives "\\server\share\x"; any other path (a volume GUID path too) is
// unchanged.
std::wstring plain_path(std::wstring_view path);

}  // namespace vexa::win32
