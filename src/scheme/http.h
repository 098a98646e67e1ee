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

// True for a non-empty HTTP token (method or header name characters).
bool is_token(std::string_view text) noexcept;

// True for a request header value: no control byte except tab (bytes 0x80 and
// up pass, as obsolete text).
bool is_request_header_value(std::string_view text) noexcept;

// True for a response header value that is passed on: printable ASCII (0x20 to
// 0x7E) and tab only; the empty value passes.
bool is_sendable_header_value(std::string_view text) noexcept;

// Largest request body the desktop host's scheme transport reads, in bytes.
// The asset handler never reads a body; this bounds what a page can make the
// host hold.
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
// Largest request body the dev server takes, in bytes; a longer Content-Length
// is refused with 413.
inline constexpr std::size_t kMaxRequestBody = 16 * 1024 * 1024;

// The standard reason phrase for `status`, or "OK" for a code that has none.
std::string_view reason_phrase(std::uint16_t status) noexcept;

// The refusals the programs answer with, named once for all of them.
inline constexpr std::uint16_t kBadRequest = 400;
inline constexpr std::uint16_t kRequestTimeout = 408;
inline constexpr std::uint16_t kLengthRequired = 411;
inline constexpr std::uint16_t kPayloadTooLarge = 413;
inline constexpr std::uint16_t kExpectationFailed = 417;
inline constexpr std::uint16_t kMisdirectedRequest = 421;
inline constexpr std::uint16_t kHeadTooLarge = 431;
inline constexpr std::uint16_t kNotImplemented = 501;
inline constexpr std::uint16_t kVersionNotSupported = 505;

}  // namespace vexa
