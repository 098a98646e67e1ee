/*
 * Maps a request address to a file of the bundle and answers with views of its bytes. serve_asset
 * calls requested_file, which cuts the path out with uri_path and looks it up without its leading
 * slashes. The method and headers play no part.
 */
#include "scheme/vexa_scheme.h"

#include "asset/bundle.h"
#include "asset/content_type.h"

namespace vexa {
namespace {

constexpr std::string_view kNotFound = "Not found";
constexpr std::string_view kDefaultPage = "index.html";

std::span<const std::byte> bytes_of(std::string_view text) noexcept {
  return std::as_bytes(std::span(text.data(), text.size()));
}

}  // namespace

std::string_view uri_path(std::string_view uri) noexcept {
  // One pass over the bytes: this runs for every file the page loads.
  const auto is_scheme_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
  };
  const auto ends_path = [](char c) { return c == '?' || c == '#'; };
  std::size_t start = 0;
  while (start < uri.size() && is_scheme_char(uri[start])) ++start;
  if (start > 0 && uri.substr(start, 3) == "://") {
    start += 3;
    while (start < uri.size() && uri[start] != '/' && !ends_path(uri[start])) ++start;
  } else {
    // Without "://" the characters skipped belong to the path: "a/b" must be read from its first
    // letter.
    start = 0;
  }
  std::size_t end = start;
  while (end < uri.size() && !ends_path(uri[end])) ++end;
  return end > start ? uri.substr(start, end - start) : "/";
}

const AssetEntry* requested_file(std::string_view uri) noexcept {
  std::string_view path = uri_path(uri);
  const std::size_t start = path.find_first_not_of('/');
  // A path of slashes alone means the default page; "//a" and "/a" name the same file.
  return find_file(start == std::string_view::npos ? kDefaultPage : path.substr(start));
}

HttpResponse serve_asset(const HttpRequest& request) noexcept {
  if (const AssetEntry* file = requested_file(request.uri)) {
    // Stored paths are canonical and have the request's components: the name follows the last "/".
    const std::string_view name = file->path.substr(file->path.rfind('/') + 1);
    return {200, content_type_for_name(name), file->contents()};
  }
  return {404, "text/plain", bytes_of(kNotFound)};
}

}  // namespace vexa
