#pragma once

// The child window that hosts the controller inside the main window, and the
// watch on the main window that keeps the web view fitted and focused.

#include <memory>

#include "platform/win32/com.h"
#include "platform/win32/webview2.h"

namespace vexa::win32 {

// A visible child of `parent` covering its client area, on top of its other
// children, not activated; nullptr on failure (GetLastError says why).
HWND create_container(HWND parent);

// Sets the controller's bounds and the container's rectangle to `parent`'s
// client area without changing z-order or activation.
HRESULT fit_to_parent(HWND parent, HWND container, ICoreWebView2Controller* controller);

// The watch on a main window's messages (size, move, focus) that keeps the
// controller fitted and focused; it ends when it is destroyed or the window is,
// whichever comes first.
class ParentWatch {
 public:
  // Starts watching `parent` for `controller`; nullptr when the window cannot
  // be subclassed (GetLastError says why).
  static std::unique_ptr<ParentWatch> start(HWND parent, HWND container, ComPtr<ICoreWebView2Controller> controller);
  ~ParentWatch();
  ParentWatch(const ParentWatch&) = delete;
  ParentWatch& operator=(const ParentWatch&) = delete;

 private:
  ParentWatch(HWND parent, HWND container, ComPtr<ICoreWebView2Controller> controller);
  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data);

  HWND parent_;
  HWND container_;
  ComPtr<ICoreWebView2Controller> controller_;
};

}  // namespace vexa::win32
