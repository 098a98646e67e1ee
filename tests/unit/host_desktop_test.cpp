/*
 * Checks the desktop helpers of the vexa namespace: theme choice, download names and language
 * tags. They are pure functions of their arguments, and unique_file_name learns which names exist
 * through a callback, so the tests need neither a desktop nor a disk.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop.h"

namespace vexa {
namespace {

// Here the scheme arrives as the raw nick, so a missing, unknown or differently cased one must
// count as not dark.
TEST(UseDarkTheme, OnlyPreferDarkWithoutHighContrast) {
  struct Case {
    std::optional<std::string_view> scheme;
    bool high_contrast;
    bool dark;
  } cases[] = {
      {"prefer-dark", false, true},
      {"prefer-dark", true, false},   // high contrast wins
      {"prefer-light", false, false},
      {"default", false, false},
      {std::nullopt, false, false},   // no schema on this desktop
      {"PREFER-DARK", false, false},  // enum nicks are exact
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(use_dark_theme(c.scheme, c.high_contrast), c.dark) << c.scheme.value_or("(none)");
  }
}

// Only the part after the last slash or backslash survives, and "download" replaces an empty, "."
// or ".." result. Unlike the function of the same name in vexa::gtk, this one keeps a leading dot:
// ".hidden" stays as it is.
TEST(DownloadFileName, KeepsOnlyTheLastComponent) {
  struct Case {
    std::string_view suggested;
    std::string_view name;
  } cases[] = {
      {"setup.exe", "setup.exe"},
      {"../../etc/passwd", "passwd"},        // climbing out of the folder
      {"/absolute/path/file.bin", "file.bin"},
      {"..\\..\\windows\\evil.dll", "evil.dll"},
      {"dir/", "download"},                  // nothing after the last separator
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {".hidden", ".hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(download_file_name(c.suggested), c.name) << c.suggested;
}

// The number goes before the last dot: "archive.tar.gz" becomes "archive.tar (1).gz". Without an
// extension it goes at the end.
TEST(UniqueFileName, NumbersBeforeTheExtension) {
  struct Case {
    std::string_view name;
    std::set<std::string> taken;
    std::string_view result;
  } cases[] = {
      {"a.zip", {}, "a.zip"},
      {"a.zip", {"a.zip"}, "a (1).zip"},
      {"a.zip", {"a.zip", "a (1).zip"}, "a (2).zip"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
      {"README", {"README"}, "README (1)"},
      {".profile", {".profile"}, ".profile (1)"},  // a leading dot is no extension
  };
  for (const auto& c : cases) {
    auto taken = [&](const std::string& n) { return c.taken.count(n) > 0; };
    EXPECT_EQ(unique_file_name(c.name, taken), c.result) << c.name;
  }
}

// The count pins the limit: one question for the plain name and 9999 for the numbered ones. The
// name returned is itself taken.
TEST(UniqueFileName, GivesUpWithATakenNameWhenEverythingIsTaken) {
  int asked = 0;
  auto all_taken = [&](const std::string&) { return ++asked > 0; };
  EXPECT_EQ(unique_file_name("x.bin", all_taken), "x (9999).bin");
  EXPECT_EQ(asked, 10000);
}

// Order carries the preference, so the first tag for a language stays first and later repeats
// vanish: five German names give just "de-AT" and "de".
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
}  // namespace vexa
