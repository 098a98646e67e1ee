#pragma once

// The web view's part in full screen: the full-screen keys pressed inside the
// page, and the page's own Fullscreen API, switch the main window.

#include "platform/win32/web_view_host.h"

namespace vexa::win32 {

// Accelerator keys of `controller` (F11, Alt+Enter: taken from the page) and
// full-screen element changes of `view`, both switching `window`, registered
// in that order.
Failure add_full_screen_handlers(ICoreWebView2Controller* controller, ICoreWebView2* view, HWND window);

}  // namespace vexa::win32
