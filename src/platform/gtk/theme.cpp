/*
 * Reduces two desktop settings to one flag; Default and PreferLight both give false.
 */
#include "platform/gtk/theme.h"

namespace vexa::gtk {

bool use_dark_theme(ColorScheme scheme, bool high_contrast) noexcept {
  return scheme == ColorScheme::PreferDark && !high_contrast;
}

}  // namespace vexa::gtk
