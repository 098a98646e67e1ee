#pragma once

// What the page may do, as handlers of the web view's events.

#include "platform/win32/web_view_host.h"

namespace vexa::win32 {

// Window close requested (destroys `container`), new window requested
// (refused) and download starting (saved silently), registered in that order.
Failure add_page_handlers(ICoreWebView2* view, HWND container);

// Web messages from the page: received and dropped.
Failure add_message_handler(ICoreWebView2* view);

}  // namespace vexa::win32
