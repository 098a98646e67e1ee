#pragma once

// The Windows build the game runs on, as the system reports it (not the
// compatibility-shimmed GetVersionEx).

#include <windows.h>

#include <optional>

namespace vexa::win32 {

// Windows 10 1809, the first build whose uxtheme has the unnamed dark-mode
// export (ordinal 135) the host calls.
inline constexpr DWORD kFirstDarkModeBuild = 17763;

// The build number from ntdll's RtlGetVersion, or none when it cannot be read.
std::optional<DWORD> windows_build();

// True when a system of build `build` (none: unknown) has the dark-mode export.
bool has_dark_mode_export(std::optional<DWORD> build) noexcept;

}  // namespace vexa::win32
