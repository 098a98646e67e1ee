/*
 * Checks how a content type is chosen for a file and which reason phrase goes with a status code.
 * content_type_for_path finds the last component, takes the text after its last dot and falls back
 * to application/octet-stream; content_type_for_extension takes the bare extension and answers
 * with an empty view when it has no row.
 */
#include "asset/content_type.h"

#include <gtest/gtest.h>

#include "scheme/http.h"

namespace vexa {
namespace {

TEST(ContentType, BundleExtensionsMapAsServed) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"html", "text/html"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"webmanifest", "application/manifest+json"},
      {"md", "text/markdown"},
  };
  for (const auto& [ext, type] : rows) EXPECT_EQ(content_type_for_extension(ext), type) << ext;
}

TEST(ContentType, ByLastComponentOfPath) {
  struct Case {
    std::string_view path, type, why;
  };
  // "x.tar.gz" is looked up as "gz", and "htm.d/page.htm" as "htm" since only the last component
  // counts. Trailing separators and "." components are skipped first, so "style.css/." is still a
  // css file.
  const Case cases[] = {
      {"index.html", "text/html", "plain"},
      {"assets/hero.png", "image/png", "nested"},
      {"INDEX.HTML", "text/html", "extension case ignored"},
      {"a/b.Js", "text/javascript", "mixed case"},
      {"index.html/", "text/html", "trailing separator skipped"},
      {"style.css/.", "text/css", "trailing dot component skipped"},
      {"x.tar.gz", "application/gzip", "only the text after the last dot"},
      {"htm.d/page.htm", "text/html", "dots in directories do not count"},
      {"a.json", "application/json", "general row"},
      {"notes.txt", "text/plain", "general row"},
      {"Makefile", "application/octet-stream", "no dot"},
      {".bashrc", "application/octet-stream", "a leading dot starts no extension"},
      {"..", "application/octet-stream", "parent component"},
      {"a.", "application/octet-stream", "empty extension"},
      {"a.\xff", "application/octet-stream", "extension not UTF-8"},
      {"a.\xc0\xae", "application/octet-stream", "overlong UTF-8"},
      {"a.\xc3\xa9", "application/octet-stream", "valid UTF-8 without a row"},
      {"a.unknownext", "application/octet-stream", "no row"},
      {"", "application/octet-stream", "nothing at all"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for_path(c.path), c.type) << c.why << ": " << c.path;
}

TEST(ContentType, TypesAreSmallLettersWithoutParameters) {
  for (std::string_view ext : {"DOCX", "xlsx", "woff2", "MP4", "wasm", "ico"}) {
    const std::string_view type = content_type_for_extension(ext);
    // An empty type would pass the loop below without a single check, so it has to stop the test
    // here.
    ASSERT_FALSE(type.empty()) << ext;
    for (char ch : type) {
      EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << type;
      EXPECT_NE(ch, ';') << type;
    }
  }
  // No octet-stream fallback at this level: a caller must handle the empty result itself.
  EXPECT_TRUE(content_type_for_extension("").empty());
  EXPECT_TRUE(content_type_for_extension("zzzzzz").empty());
}

// A code without a phrase of its own gives "OK", even outside the usual range, as 0 and 999 show.
TEST(ReasonPhrase, StandardOrOk) {
  const std::pair<std::uint16_t, std::string_view> cases[] = {
      {200, "OK"}, {404, "Not Found"}, {400, "Bad Request"}, {500, "Internal Server Error"},
      {0, "OK"},   {299, "OK"},        {999, "OK"},
  };
  for (const auto& [code, phrase] : cases) EXPECT_EQ(reason_phrase(code), phrase) << code;
}

}  // namespace
}  // namespace vexa
