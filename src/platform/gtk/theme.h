#pragma once

namespace vexa::gtk {

// What the desktop asks of application colours, whatever the backend reads it from.
enum class ColorScheme { Default, PreferLight, PreferDark };

// Whether the window gets the dark theme: only when the desktop prefers dark
// and high contrast is off (high contrast keeps the light theme).
bool use_dark_theme(ColorScheme scheme, bool high_contrast) noexcept;

}  // namespace vexa::gtk
