/*
 * Turns what a web view reports into a checked HttpRequest, and a response into the head it is
 * given back. make_request is all or nothing: one bad part refuses the whole request.
 * response_head instead drops only the fields that cannot be sent. declares_body_over_cap needs
 * just the headers, so it can run before a body is read.
 */
#include "scheme/transport.h"

#include <algorithm>

#include "text/ascii.h"

namespace vexa {
bool is_scheme_uri(std::string_view uri, std::string_view scheme) noexcept {
  if (uri.size() > kMaxUriLength) return false;
  bool visible = std::all_of(uri.begin(), uri.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c > 0x20 && c < 0x7F;
  });
  if (!visible) return false;
  auto colon = uri.find("://");
  if (colon == std::string_view::npos || !equals_ignoring_ascii_case(uri.substr(0, colon), scheme)) {
    return false;
  }
  auto rest = uri.substr(colon + 3);
  auto host_end = rest.find_first_of("/?#");
  return host_end != 0 && !rest.empty();
}

std::optional<HttpRequest> make_request(std::string_view scheme, std::string_view method, std::string_view uri,
                                        std::span<const HeaderView> headers,
                                        std::vector<std::byte> body) {
  if (!is_token(method) || !is_scheme_uri(uri, scheme)) return std::nullopt;
  HttpRequest request;
  request.method = method;
  request.uri = uri;
  request.headers.reserve(headers.size());
  for (const auto& header : headers) {
    if (!is_token(header.name) || !is_request_header_value(header.value)) return std::nullopt;
    request.headers.push_back({std::string(header.name), std::string(header.value)});
  }
  request.body = std::move(body);
  return request;
}

bool declares_body_over_cap(std::span<const HeaderView> headers) noexcept {
  for (const auto& header : headers) {
    // The first Content-Length that is not empty decides; later ones are not looked at.
    if (!equals_ignoring_ascii_case(header.name, "Content-Length") || header.value.empty()) continue;
    std::size_t length = 0;
    for (char c : header.value) {
      if (c < '0' || c > '9') return false;
      // Growth stops once the cap is passed, so a long run of digits cannot overflow. The loop
      // still goes on, since a later non-digit makes the value declare nothing.
      if (length <= kMaxBodyBytes) length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    return length > kMaxBodyBytes;
  }
  return false;
}

ResponseHead response_head(const HttpResponse& response) {
  ResponseHead head{response.status, reason_phrase(response.status), {}, {}};
  for (const auto& header : response.headers()) {
    if (!is_token(header.name) || !is_sendable_header_value(header.value)) continue;
    // Copies the views, not the text, so the head is valid only as long as the data behind the
    // response's views.
    head.headers.push_back(header);
    if (equals_ignoring_ascii_case(header.name, "Content-Type")) head.content_type = header.value;
  }
  return head;
}

ResponseHead refusal_head(std::uint16_t status) { return {status, reason_phrase(status), {}, {}}; }

}  // namespace vexa
