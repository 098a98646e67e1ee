#pragma once

// The scheme handler's response headers as WebView2 takes them; the COM side
// of requests and responses is in resource_requests.cpp.

#include <span>
#include <string>

#include "scheme/http.h"

namespace vexa::win32 {

// CreateWebResourceResponse's header block: one "name: value" line per
// header, ended by a line feed, with the name in small letters.
std::string header_block(std::span<const HeaderView> headers);

}  // namespace vexa::win32
