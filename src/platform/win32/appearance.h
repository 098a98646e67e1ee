#pragma once

#include <windows.h>

#include <optional>

namespace vexa::win32 {

// Whether the main window gets a dark title bar: only when the user's
// "AppsUseLightTheme" value is present and 0 (dark apps) and high contrast is
// off. A missing value means the light default.
bool dark_title_bar(std::optional<DWORD> apps_use_light_theme, bool high_contrast) noexcept;

// The main window's own background behind a dark title bar, the dark-mode
// window colour; behind a light one it is the system window colour.
inline constexpr COLORREF kDarkBackground = RGB(0x20, 0x20, 0x20);

// True when a WM_SETTINGCHANGE with `wparam` and the setting name `area`
// (may be null) can change dark_title_bar's answer: the app theme
// ("ImmersiveColorSet") or high contrast.
bool theme_changed(WPARAM wparam, const wchar_t* area) noexcept;

// Client size in physical pixels for `logical` units at `dpi` (96 per inch
// is 100 %), to the nearest pixel.
int physical(int logical, UINT dpi) noexcept;

// The outer size of a window of `style` and `ex_style` whose client area is
// `width` x `height` logical units at `dpi`.
SIZE frame_size(int width, int height, DWORD style, DWORD ex_style, UINT dpi);

// The same for `window`, at its own DPI and styles.
SIZE frame_size(HWND window, int width, int height);

}  // namespace vexa::win32
