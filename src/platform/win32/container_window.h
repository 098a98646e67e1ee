#pragma once

// The child window that hosts the controller inside the main window, and the
// watch on the main window that keeps the web view fitted and focused.

#include "platform/win32/com.h"
#include "platform/win32/webview2.h"

namespace vexa::win32 {

// A visible child of `parent` covering its client area, on top of its other
// children, not activated; nullptr on failure (GetLastError says why).
HWND create_container(HWND parent);

// Sets the controller's bounds and the container's rectangle to `parent`'s
// client area without changing z-order or activation.
HRESULT fit_to_parent(HWND parent, HWND container, ICoreWebView2Controller* controller);

struct Tracking;

// Watches `parent`'s messages for `controller` (size, move, focus) until the
// parent is destroyed; nullptr when the window cannot be subclassed.
Tracking* track_parent(HWND parent, HWND container, ComPtr<ICoreWebView2Controller> controller);

// Ends the watch `tracking` on `parent` before the parent is destroyed.
void untrack_parent(HWND parent, Tracking* tracking);

}  // namespace vexa::win32
