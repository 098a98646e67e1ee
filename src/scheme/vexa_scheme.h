#pragma once

#include <string_view>

#include "asset/bundle.h"
#include "scheme/http.h"

namespace vexa {

// The custom URI scheme that serves the game's files.
inline constexpr std::string_view kAssetScheme = "vexa";
// Where the host opens the game.
inline constexpr std::string_view kStartAddress = "vexa://localhost/index.html";

// Answers a request from the embedded bundle. Only the URI's path counts: the
// stored file with its content type, or 404 "Not found" as text/plain for a
// path that names no file. Never fails, keeps no state, copies no file data.
HttpResponse serve_asset(const HttpRequest& request) noexcept;

// The stored file whose bytes serve_asset answers `uri` with, or nullptr.
const AssetEntry* requested_file(std::string_view uri) noexcept;

// The path of a URI: the text before its query or fragment, after the scheme
// and authority of an absolute URI; "/" when there is none. Not decoded.
std::string_view uri_path(std::string_view uri) noexcept;

}  // namespace vexa
