/*
 * Picks dark only for PreferDark, and never under high contrast.
 */
#include "host/theme.h"

namespace vexa {

bool use_dark_theme(ColorScheme scheme, bool high_contrast) noexcept {
  return scheme == ColorScheme::PreferDark && !high_contrast;
}

}  // namespace vexa
