#pragma once

// Between WebView2's resource requests and responses and the scheme handler's
// HTTP values; the COM side is in resource_requests.cpp.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/http.h"

namespace vexa::win32 {

// The handler's request for a WebResourceRequested event at `web_uri` (the
// http form) of `scheme`, or nullopt when the address is not that scheme's or
// the method, address or a header is not acceptable to the handler.
std::optional<HttpRequest> handler_request(std::string_view scheme, std::string_view method,
                                           std::string_view web_uri, std::span<const HeaderView> headers,
                                           std::vector<std::byte> body);

// CreateWebResourceResponse's header block: one "name: value" line per
// header, ended by a line feed, with the name in small letters.
std::string header_block(std::span<const HeaderView> headers);

}  // namespace vexa::win32
