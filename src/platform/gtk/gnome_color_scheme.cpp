/*
 * Compares the optional itself with each literal, so an absent nick matches neither and falls
 * through to Default.
 */
#include "platform/gtk/gnome_color_scheme.h"

namespace vexa::gtk {

ColorScheme gnome_color_scheme(std::optional<std::string_view> nick) noexcept {
  if (nick == "prefer-dark") return ColorScheme::PreferDark;
  if (nick == "prefer-light") return ColorScheme::PreferLight;
  return ColorScheme::Default;
}

}  // namespace vexa::gtk
