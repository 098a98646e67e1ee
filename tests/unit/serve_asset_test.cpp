#include "scheme/vexa_scheme.h"

#include <gtest/gtest.h>

#include "asset/bundle.h"

namespace vexa {
namespace {

std::string_view text_of(std::span<const std::byte> body) {
  return {reinterpret_cast<const char*>(body.data()), body.size()};
}

struct ServeCase {
  std::string_view uri;
  const char* file;  // bundle path expected in the body, nullptr for "Not found"
  std::string_view type;
  std::string_view why;
};

const ServeCase kServe[] = {
    {"vexa://localhost/", "index.html", "text/html", "root gives the page"},
    {"vexa://localhost", "index.html", "text/html", "no path at all"},
    {"vexa://localhost//", "index.html", "text/html", "only separators"},
    {"vexa://localhost/index.html?v=2", "index.html", "text/html", "query ignored"},
    {"vexa://localhost/index.html#top", "index.html", "text/html", "fragment ignored"},
    {"vexa://localhost?x=1", "index.html", "text/html", "query without a path"},
    {"vexa://localhost/index.html/", "index.html", "text/html", "trailing separator"},
    {"vexa://localhost/assets//hero.png", "assets/hero.png", "image/png", "doubled separator"},
    {"vexa://localhost/assets/vexa-raptor.png", "assets/vexa-raptor.png", "image/png", "sprite"},
    {"vexa://localhost/sw.js", "sw.js", "text/javascript", "worker script"},
    {"vexa://localhost/README.md", "README.md", "text/markdown", "read-me"},
    {"vexa://localhost/manifest.webmanifest", "manifest.webmanifest", "application/manifest+json", "manifest"},
    {"vexa://other.host/icon.svg", "icon.svg", "image/svg+xml", "the host plays no part"},
    {"/index.html?v=2", "index.html", "text/html", "origin-form request target"},
    {"//", "index.html", "text/html", "origin-form root with doubled separator"},
    {"vexa://localhost/assets", nullptr, "text/plain", "a directory is not a file"},
    {"vexa://localhost/assets/", nullptr, "text/plain", "a directory is not a file"},
    {"vexa://localhost/nothing.txt", nullptr, "text/plain", "missing file"},
    {"vexa://localhost/INDEX.HTML", nullptr, "text/plain", "lookup is case-sensitive"},
    {"vexa://localhost/index%2Ehtml", nullptr, "text/plain", "nothing is percent-decoded"},
    {"vexa://localhost/./index.html", nullptr, "text/plain", "leading dot component"},
    {"vexa://localhost/../index.html", nullptr, "text/plain", "dot-dot is not resolved"},
    {"vexa://localhost/C:/index.html", nullptr, "text/plain", "drive prefix"},
    {"vexa://localhost/\\index.html", nullptr, "text/plain", "backslash root"},
};

TEST(ServeAsset, AnswersFromTheBundle) {
  for (const auto& c : kServe) {
    HttpRequest request;
    request.uri = std::string(c.uri);
    const HttpResponse response = serve_asset(request);
    EXPECT_EQ(response.content_type, c.type) << c.why << ": " << c.uri;
    const auto headers = response.headers();
    EXPECT_EQ(headers[0].name, "Content-Type");
    EXPECT_EQ(headers[0].value, c.type);
    if (c.file) {
      EXPECT_EQ(response.status, 200) << c.why << ": " << c.uri;
      EXPECT_EQ(reason_phrase(response.status), "OK");
      const AssetEntry* file = find_file(c.file);
      ASSERT_NE(file, nullptr) << c.file;
      // A view of the stored bytes, never a copy.
      EXPECT_EQ(response.body.data(), file->contents().data()) << c.why;
      EXPECT_EQ(response.body.size(), file->contents().size()) << c.why;
    } else {
      EXPECT_EQ(response.status, 404) << c.why << ": " << c.uri;
      EXPECT_EQ(reason_phrase(response.status), "Not Found");
      EXPECT_EQ(text_of(response.body), "Not found");
    }
  }
}

TEST(ServeAsset, IgnoresMethodHeadersAndBody) {
  HttpRequest get;
  get.uri = "vexa://localhost/sim/run.js";
  HttpRequest post;
  post.method = "POST";
  post.uri = "vexa://localhost/sim/run.js";
  post.headers = {{"Content-Type", "text/plain"}, {"X-Anything", "1"}};
  const char payload[] = "hello";
  post.body.assign(reinterpret_cast<const std::byte*>(payload), reinterpret_cast<const std::byte*>(payload) + 5);
  const HttpResponse a = serve_asset(get);
  const HttpResponse b = serve_asset(post);
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(b.status, a.status);
  EXPECT_EQ(b.content_type, a.content_type);
  EXPECT_EQ(b.body.data(), a.body.data());
  EXPECT_EQ(b.body.size(), a.body.size());
}

TEST(UriPath, SplitsAbsoluteAndOriginForms) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"vexa://localhost/a/b?c#d", "/a/b"},
      {"vexa://localhost", "/"},
      {"vexa://localhost#x", "/"},
      {"http://vexa.localhost:8080/x.css", "/x.css"},
      {"/a?b", "/a"},
      {"/a://b", "/a://b"},
      {"", "/"},
      {"?q", "/"},
  };
  for (const auto& [uri, path] : cases) EXPECT_EQ(uri_path(uri), path) << uri;
}

}  // namespace
}  // namespace vexa
