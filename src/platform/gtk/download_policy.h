#pragma once

#include <webkit/webkit.h>

namespace vexa::gtk {

// Makes every download of `session` save silently into the user's download
// folder under its suggested name, made unique, never outside that folder.
void save_downloads_silently(WebKitNetworkSession* session);

}  // namespace vexa::gtk
