#pragma once

#include <windows.h>

#include <optional>

namespace vexa::win32 {

// Whether the main window gets a dark title bar: only when the user's
// "AppsUseLightTheme" value is present and 0 (dark apps) and high contrast is
// off. A missing value means the light default.
bool dark_title_bar(std::optional<DWORD> apps_use_light_theme, bool high_contrast) noexcept;

// Client size in physical pixels for `logical` units at `dpi` (96 per inch
// is 100 %), to the nearest pixel.
int physical(int logical, UINT dpi) noexcept;

}  // namespace vexa::win32
