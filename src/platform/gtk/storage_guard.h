#pragma once

// The page's local storage kept safe from a damaged file or profile: the GTK
// backend's use of the save copies, on WebKit's own storage folder.

#include <webkit/webkit.h>

#include <string_view>

namespace vexa::gtk {

// Before the view opens its storage: puts the newest sound copy in place of the
// page's storage file (the origin of `start_address`) when it is damaged, its
// profile does not parse or an earlier restore is owed; when the player's
// progress could not be restored, the game's pages (and only they) read why
// from `manager`'s start-up script as window.vexaRestoreFailure.
void recover_storage(WebKitNetworkSession* session, std::string_view start_address,
                     WebKitUserContentManager* manager);

// After the storage is committed at a clean exit: keeps a copy of the page's
// storage file as it stands.
void keep_storage_copy(WebKitNetworkSession* session, std::string_view start_address);

}  // namespace vexa::gtk
