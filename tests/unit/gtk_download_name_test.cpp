/*
 * Checks how the name and the folder of a download are chosen, with a table of inputs and exact
 * results for each of the two functions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/gtk/download_name.h"

namespace vexa::gtk {
namespace {

// The part after the last slash or backslash is taken first, then its leading dots go:
// "dir/.profile" becomes ".profile" and then "profile". When nothing is left, as with "dir/" or
// "...", the name is "download".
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
      {".hidden", "hidden"},                 // never saved hidden
      {"..hidden.txt", "hidden.txt"},
      {"dir/.profile", "profile"},
      {"...", "download"},                   // only dots
  };
  for (const auto& c : cases) EXPECT_EQ(download_file_name(c.suggested), c.name) << c.suggested;
}

// Trailing slashes do not count when the folder is compared with HOME, so "/home/u//" and
// "/home/u/" are the same place and give "/home/u/Downloads". A folder that differs from HOME
// comes back unchanged, its trailing slash included.
TEST(DownloadFolder, TheDesktopsFolderUnlessItIsHome) {
  struct Case {
    std::optional<std::string_view> desktop;
    std::string_view home;
    std::string_view folder;
    const char* why;
  } cases[] = {
      {"/home/u/Fetched", "/home/u", "/home/u/Fetched", "a folder of its own"},
      {"/home/u/Downloads/", "/home/u", "/home/u/Downloads/", "kept as given"},
      {std::nullopt, "/home/u", "/home/u/Downloads", "none configured"},
      {"", "/home/u", "/home/u/Downloads", "empty"},
      {"/home/u", "/home/u", "/home/u/Downloads", "HOME itself"},
      {"/home/u/", "/home/u", "/home/u/Downloads", "HOME with a trailing slash"},
      {"/home/u//", "/home/u/", "/home/u/Downloads", "both with trailing slashes"},
      {"/home", "/home/u", "/home", "a parent of HOME is a folder like another"},
  };
  for (const auto& c : cases) EXPECT_EQ(download_folder(c.desktop, c.home), c.folder) << c.why;
}

}  // namespace
}  // namespace vexa::gtk
