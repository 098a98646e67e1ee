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
  constexpr std::string_view kSchemeSeparator = "://";
  std::string_view rest = uri;
  const std::size_t scheme_end = uri.find(kSchemeSeparator);
  if (scheme_end != std::string_view::npos && uri.find_first_of("/?#") >= scheme_end) {
    rest = uri.substr(scheme_end + kSchemeSeparator.size());
    const std::size_t authority_end = rest.find_first_of("/?#");
    rest = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  }
  const std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  return path.empty() ? "/" : path;
}

HttpResponse serve_asset(const HttpRequest& request) noexcept {
  std::string_view path = uri_path(request.uri);
  const std::size_t start = path.find_first_not_of('/');
  path = start == std::string_view::npos ? kDefaultPage : path.substr(start);

  if (const AssetEntry* file = find_file(path)) {
    return {200, reason_phrase(200), content_type_for_path(path), file->contents()};
  }
  return {404, reason_phrase(404), "text/plain", bytes_of(kNotFound)};
}

}  // namespace vexa
