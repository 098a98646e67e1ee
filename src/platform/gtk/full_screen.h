#pragma once

// Full screen for the main window: F11 switches it, and the page's own
// Fullscreen API takes the same path. Escape stays the page's.

#include <webkit/webkit.h>

namespace vexa::gtk {

// F11 (no modifier) on `window` switches it in and out of full screen; leaving
// gives back the size and maximised state it had.
void add_full_screen_key(GtkWindow* window);

// The page's requests to enter and leave full screen in `view` switch `window`.
void follow_page_full_screen(WebKitWebView* view, GtkWindow* window);

}  // namespace vexa::gtk
