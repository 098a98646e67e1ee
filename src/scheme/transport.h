#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "scheme/http.h"

namespace vexa {

// Longest request address the transport accepts, in bytes.
inline constexpr std::size_t kMaxUriLength = 65534;

// True for an absolute address of `scheme`: the scheme name (in any ASCII case)
// and "://", a non-empty host, at most kMaxUriLength visible ASCII bytes.
bool is_scheme_uri(std::string_view uri, std::string_view scheme) noexcept;

// The request for the handler registered under `scheme`, built from what the
// web view reported, or nullopt when the method is not a token, the address is
// not an address of `scheme`, or a header has a name that is not a token or a
// value with a control byte.
std::optional<HttpRequest> make_request(std::string_view scheme, std::string_view method, std::string_view uri,
                                        std::span<const HeaderView> headers,
                                        std::vector<std::byte> body);

// True when `headers` declare a Content-Length over kMaxBodyBytes, so the
// request can be refused before its body is read; a missing length, or one
// that is not plain decimal digits, declares nothing.
bool declares_body_over_cap(std::span<const HeaderView> headers) noexcept;

// The parts of a response that the web view is given besides its body.
struct ResponseHead {
  std::uint16_t status = 200;
  std::string_view reason;        // standard phrase for status, "OK" when none
  std::string_view content_type;  // the kept Content-Type value, empty when none
  std::vector<HeaderView> headers;
};

// The head of `response`: status kept, standard reason phrase, and its headers
// less those whose name is not a token or whose value is not sendable.
ResponseHead response_head(const HttpResponse& response);

// The answer that refuses a request with `status`: its standard reason phrase,
// no headers; the caller sends no body. A body over kMaxBodyBytes is refused
// with kPayloadTooLarge before more is read (the request is well formed, only
// too large); a request that cannot be made into the handler's, or whose body
// cannot be read, with kBadRequest.
ResponseHead refusal_head(std::uint16_t status);

}  // namespace vexa
