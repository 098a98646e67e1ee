#pragma once

#include <string_view>

#include <webkit/webkit.h>

namespace vexa::gtk {

// Makes the downloads of `session` that the game's own page started save
// silently into the user's download folder under their suggested names, made
// unique, never outside that folder; every other download, and one from a view
// not tracked below, is cancelled before anything is written.
void save_downloads_silently(WebKitNetworkSession* session);

// Tracks the page that starts `view`'s downloads (the one it last committed:
// a navigation that turns into a download commits nothing), which counts as
// the game's when it has the origin of `game_address`.
void track_download_origin(WebKitWebView* view, std::string_view game_address);

}  // namespace vexa::gtk
