#pragma once

// Which downloads the host saves: only those the game's own page started.
// Plain C++, shared by every backend.

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// The origin of `address` as "scheme://host" or "scheme://host:port", scheme
// and host in lower case, the scheme's default port left out; nullopt when
// `address` has no "scheme://" followed by a host.
std::optional<std::string> address_origin(std::string_view address);

// Whether a download started by the page at `page_address` may be saved: only
// when that page has the origin of `game_address`, the game's own page.
bool download_allowed(std::string_view page_address, std::string_view game_address);

}  // namespace vexa
