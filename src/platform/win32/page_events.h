#pragma once

// What the page may do, as handlers of the web view's events.

#include <string>

#include "platform/win32/web_view_host.h"

namespace vexa::win32 {

// Window close requested (destroys `container`), new window requested
// (refused) and download starting (saved silently when the page shown has the
// origin of `game_address`, the game's own in its web form; cancelled when any
// other page started it), registered in that order.
Failure add_page_handlers(ICoreWebView2* view, HWND container, std::string game_address);

// Web messages from the page: received and dropped.
Failure add_message_handler(ICoreWebView2* view);

}  // namespace vexa::win32
