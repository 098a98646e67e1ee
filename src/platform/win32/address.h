#pragma once

// The http address form through which WebView2 reaches a custom scheme: the
// scheme "vexa" lives at http://vexa.<host>, so vexa://localhost/index.html
// is opened as http://vexa.localhost/index.html.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/web_view.h"

namespace vexa::win32 {

// "http://" + scheme + "." : what every address of `scheme` starts with.
std::string web_prefix(std::string_view scheme);

// The resource-request filter that catches every address of `scheme`.
std::string resource_filter(std::string_view scheme);

// `address` as the web view opens it: when the text before its first "://" is
// one of `schemes`, every "<scheme>://" in it becomes the web prefix; any
// other address is unchanged.
std::string web_address(std::string_view address, std::span<const SchemeRegistration> schemes);

// The scheme address behind `web` (prefix compared without regard to ASCII
// case), or nullopt when `web` does not start with `scheme`'s web prefix.
std::optional<std::string> scheme_address(std::string_view web, std::string_view scheme);

}  // namespace vexa::win32
