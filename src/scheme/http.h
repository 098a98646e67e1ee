#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HeaderView {
  std::string_view name;
  std::string_view value;
};

// A request as the asset handler receives it. The transport fills every field;
// the handler reads only the URI's path.
struct HttpRequest {
  std::string method = "GET";
  std::string uri;  // absolute ("vexa://localhost/a?b") or origin form ("/a?b")
  std::vector<HttpHeader> headers;
  std::vector<std::byte> body;
};

// A response that owns nothing: the body and the content type are views of
// static data, so building one never allocates. Its reason phrase is the
// status's own (reason_phrase).
struct HttpResponse {
  std::uint16_t status = 200;
  std::string_view content_type;
  std::span<const std::byte> body;

  // The header fields to send: only Content-Type.
  std::array<HeaderView, 1> headers() const noexcept { return {{{"Content-Type", content_type}}}; }
};

// The standard reason phrase for `status`, or "OK" for a code that has none.
std::string_view reason_phrase(std::uint16_t status) noexcept;

}  // namespace vexa
