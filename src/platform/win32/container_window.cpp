/*
 * Hosts the web view in a child window and keeps it matched to the main window. create_container
 * makes the child, and ParentWatch then subclasses the parent, turning its size, move and focus
 * messages into controller calls. Each message still goes on down the subclass chain, so the
 * parent's own handling is kept.
 */
#include "platform/win32/container_window.h"

#include <commctrl.h>

#include <utility>

namespace vexa::win32 {

namespace {

constexpr wchar_t kClassName[] = L"Vexa Web View";
constexpr UINT_PTR kWatchId = 1;

// Hands the keyboard focus on to the runtime's window inside.
LRESULT CALLBACK container_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETFOCUS) {
    // With no child inside yet, the focus stays on the container.
    if (HWND inner = GetWindow(window, GW_CHILD)) SetFocus(inner);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

HWND create_container(HWND parent) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = container_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  // The class stays registered for the process, so a second container finds it there and can use
  // it.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  RECT client{};
  GetClientRect(parent, &client);
  HWND container = CreateWindowExW(0, kClassName, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                   client.right, client.bottom, parent, nullptr, instance, nullptr);
  // Changes only the z-order; the flags make the zero position and size ignored.
  if (container) SetWindowPos(container, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return container;
}

HRESULT fit_to_parent(HWND parent, HWND container, ICoreWebView2Controller* controller) {
  RECT client{};
  GetClientRect(parent, &client);
  // The controller's result is the one reported; the container is resized even when this call
  // fails.
  HRESULT result = controller->put_Bounds(client);
  SetWindowPos(container, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  return result;
}

ParentWatch::ParentWatch(HWND parent, HWND container, ComPtr<ICoreWebView2Controller> controller)
    : parent_(parent), container_(container), controller_(std::move(controller)) {}

std::unique_ptr<ParentWatch> ParentWatch::start(HWND parent, HWND container,
                                                ComPtr<ICoreWebView2Controller> controller) {
  std::unique_ptr<ParentWatch> watch(new ParentWatch(parent, container, std::move(controller)));
  // The window keeps a bare pointer to the watch, so the object must stay at this address until
  // the subclass is removed, which its destructor does.
  if (!SetWindowSubclass(parent, proc, kWatchId, reinterpret_cast<DWORD_PTR>(watch.get()))) {
    const DWORD error = GetLastError();  // kept for the caller past the watch's release
    watch.reset();
    SetLastError(error);
    return nullptr;
  }
  return watch;
}

// Removing a subclass that the window's destruction already removed does nothing.
ParentWatch::~ParentWatch() { RemoveWindowSubclass(parent_, proc, kWatchId); }

// Failures are ignored here: the message goes on to the window either way.
LRESULT CALLBACK ParentWatch::proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                   DWORD_PTR data) {
  auto* watch = reinterpret_cast<ParentWatch*>(data);
  ICoreWebView2Controller* controller = watch->controller_.Get();
  // After the page's window.close() the web view is gone: nothing to keep fitted.
  if (message != WM_DESTROY && !IsWindow(watch->container_)) return DefSubclassProc(window, message, wparam, lparam);
  switch (message) {
    case WM_SIZE:
      // A minimised window has no useful client area, so the last fitted size is kept until it is
      // restored.
      if (wparam != SIZE_MINIMIZED) fit_to_parent(window, watch->container_, controller);
      break;
    case WM_MOVE:
    case WM_MOVING:
      // The controller cannot see its parent move, and needs telling so that popups it places on
      // screen follow.
      controller->NotifyParentWindowPositionChanged();
      break;
    case WM_SETFOCUS:
    case WM_ENTERSIZEMOVE:
      controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      break;
    case WM_DESTROY:
      // Reached even when the container is already gone, since the check above lets WM_DESTROY
      // through. A subclass has to be removed before its window is gone.
      RemoveWindowSubclass(window, proc, kWatchId);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace vexa::win32
