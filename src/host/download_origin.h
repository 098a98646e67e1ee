#pragma once

// Which downloads the host saves: the game's own files and the installer the
// game's page asked for.
// Plain C++, shared by every backend.

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// The origin of `address` as "scheme://host" or "scheme://host:port", scheme
// and host in lower case, the scheme's default port left out; nullopt when
// `address` has no "scheme://" followed by a host.
std::optional<std::string> address_origin(std::string_view address);

// What the host knows of a download when it decides whether to save it.
struct DownloadSource {
  std::string_view page;       // the page shown when it started (the last one committed)
  std::string_view requested;  // the address that page's navigation asked for, before any redirect
  std::string_view address;    // the download's own address, after redirects
};

// Whether a download may be saved: the game's page (the origin of
// `game_address`) started it, and its own address has the game's origin or is
// the https address the page asked for, reached without a redirect (the update
// gate's installer). A redirect to anywhere else, say from a checkout page to
// an attachment, is refused.
bool download_allowed(const DownloadSource& source, std::string_view game_address);

}  // namespace vexa
