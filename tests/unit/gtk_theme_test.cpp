/*
 * Checks the choice between dark and light theme from the color scheme and the high contrast
 * setting.
 */
#include <gtest/gtest.h>

#include "platform/gtk/theme.h"

namespace vexa::gtk {
namespace {

// High contrast can only turn dark off; it never turns it on.
TEST(UseDarkTheme, OnlyPreferDarkWithoutHighContrast) {
  struct Case {
    ColorScheme scheme;
    bool high_contrast;
    bool dark;
  } cases[] = {
      {ColorScheme::PreferDark, false, true},
      {ColorScheme::PreferDark, true, false},  // high contrast wins
      {ColorScheme::PreferLight, false, false},
      {ColorScheme::Default, false, false},
      {ColorScheme::Default, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(use_dark_theme(c.scheme, c.high_contrast), c.dark) << static_cast<int>(c.scheme) << c.high_contrast;
  }
}

}  // namespace
}  // namespace vexa::gtk
