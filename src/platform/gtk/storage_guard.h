#pragma once

// The page's local storage kept safe from a damaged file: the GTK backend's
// use of the save copies, on WebKit's own storage folder.

#include <webkit/webkit.h>

#include <string_view>

namespace vexa::gtk {

// Before the view opens its storage: puts the newest good copy in place of the
// page's storage file (the origin of `start_address`) when SQLite finds it damaged.
void recover_storage(WebKitNetworkSession* session, std::string_view start_address);

// After the storage is committed at a clean exit: keeps a copy of the page's
// storage file as it stands.
void keep_storage_copy(WebKitNetworkSession* session, std::string_view start_address);

}  // namespace vexa::gtk
