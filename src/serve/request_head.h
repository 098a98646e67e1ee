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
  bool expects_continue = false;  // an HTTP/1.1 "Expect: 100-continue"
};

// How far a head that is still arriving has come.
struct HeadScan {
  std::size_t end = std::string_view::npos;  // just past the blank line, once the head is complete
  std::uint16_t refusal = 0;                 // the status to refuse it with at once; 0 while it may still pass
};

// Scans the bytes received so far (`data`) for the end of the head, looking at
// the bytes from `from` on (those before it were scanned and held neither a
// fault nor the end). Refuses at once, before the head is complete, what no
// later byte can mend: 400 a line ending in a bare LF, 400/501/505 a request
// line that parse_request_head would refuse, 431 a head already past
// kMaxRequestHead without its end.
HeadScan scan_head(std::string_view data, std::size_t from = 0) noexcept;

// Parses a complete head (ending with "\r\n\r\n"). Gives the head, or the
// status to refuse it with, in this order: 431 longer than kMaxRequestHead;
// 400 a malformed request line or version (HTTP-version is "HTTP/" digit "."
// digit), 505 a version other than 1.0 and 1.1, 501 a method other than GET,
// HEAD and POST (methods are case-sensitive); 400 a malformed header line
// (obsolete folding included), a Content-Length that is not plain digits or
// comes twice, no Host in HTTP/1.1, more than one Host or one that is no
// host[:port]; 411 any Transfer-Encoding (bodies need a Content-Length); 413 a
// Content-Length over kMaxRequestBody; 417 an HTTP/1.1 Expect other than
// "100-continue" (HTTP/1.0 expectations are ignored).
std::variant<RequestHead, std::uint16_t> parse_request_head(std::string_view head);

// The handler's request: the head's method, target as the URI and headers,
// with `body`.
HttpRequest to_request(RequestHead head, std::span<const std::byte> body);

}  // namespace vexa
