#pragma once

#include <string_view>

#include <webkit/webkit.h>

namespace vexa::gtk {

// Makes the downloads of `session` that are the game's save silently into the
// user's download folder under their suggested names, made unique and cut to
// the file system's limit, never outside that folder; a name with a control
// character is replaced by a plain one, with a line on stderr. Every other
// download, and one from a view not tracked below, is cancelled before
// anything is written.
void save_downloads_silently(WebKitNetworkSession* session);

// Tracks where `view`'s downloads come from (the page it last committed, since
// a navigation that turns into a download commits nothing, and the address its
// latest navigation asked for), judged against the game's `game_address`.
void track_download_origin(WebKitWebView* view, std::string_view game_address);

}  // namespace vexa::gtk
