#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scheme/http.h"

namespace vexa {

// Longest request head (request line, header lines and the blank line) in bytes.
inline constexpr std::size_t kMaxRequestHead = 64 * 1024;

// A parsed request head as the dev server received it.
struct RequestHead {
  std::string method;
  std::string target;  // as sent, not normalised
  std::vector<HttpHeader> headers;
  std::size_t content_length = 0;
};

// The offset just past the blank line that ends a head ("\r\n\r\n"), looking
// no earlier than `from`; npos while the head is incomplete.
std::size_t find_head_end(std::string_view data, std::size_t from = 0) noexcept;

// Parses a complete head (ending with "\r\n\r\n"). Gives the head, or the
// status to refuse it with: 431 longer than kMaxRequestHead; 400 a malformed
// request line, version or header line (obsolete folding included), a
// Content-Length that is not plain digits or comes twice; 411 any
// Transfer-Encoding (bodies need a Content-Length); 413 a Content-Length over
// kMaxRequestBody.
std::variant<RequestHead, std::uint16_t> parse_request_head(std::string_view head);

// The handler's request: the head's method, target as the URI and headers,
// with `body`.
HttpRequest to_request(RequestHead head, std::span<const std::byte> body);

}  // namespace vexa
