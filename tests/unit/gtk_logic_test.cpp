/*
 * Checks two conversions of desktop settings: a color scheme nick to a ColorScheme, with Default
 * for a missing or unknown one, and a list of locale names to language tags.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/gnome_color_scheme.h"
#include "platform/gtk/posix_locale.h"

namespace vexa::gtk {
namespace {

TEST(GnomeColorScheme, ExactNicksOnly) {
  struct Case {
    std::optional<std::string_view> nick;
    ColorScheme scheme;
  } cases[] = {
      {"prefer-dark", ColorScheme::PreferDark},
      {"prefer-light", ColorScheme::PreferLight},
      {"default", ColorScheme::Default},
      {std::nullopt, ColorScheme::Default},   // no schema on this desktop
      {"PREFER-DARK", ColorScheme::Default},  // enum nicks are exact
      {"", ColorScheme::Default},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gnome_color_scheme(c.nick), c.scheme) << c.nick.value_or("(none)");
  }
}

// The encoding and modifier are cut off, "_" becomes "-", and repeats are dropped with the first
// place kept: "de_AT.UTF-8@euro" and "de_AT" both give "de-AT", which appears once. "C" and
// "POSIX" give no tag.
TEST(LanguageTags, FromLocaleNames) {
  struct Case {
    std::vector<std::string_view> names;
    std::vector<std::string> tags;
  } cases[] = {
      {{"de_AT.UTF-8@euro", "de_AT", "de.UTF-8", "de", "C"}, {"de-AT", "de"}},
      {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en-US", "en"}},
      {{"C.UTF-8", "C"}, {}},     // no user language: leave the runtime's default
      {{"POSIX"}, {}},
      {{"sr_RS@latin", "sr"}, {"sr-RS", "sr"}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(language_tags(c.names), c.tags);
}

}  // namespace
}  // namespace vexa::gtk
