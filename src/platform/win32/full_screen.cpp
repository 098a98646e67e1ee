/*
 * Switches a window between its normal frame and a borderless rectangle over its monitor. An entry
 * in saved_placements is the full-screen state itself: enter adds it, leave consumes it, and
 * is_full_screen only looks for it. Callers go through set_full_screen, which protects both steps
 * from running twice; the subclass procedure feeds it key presses and drops the entry when the
 * window is destroyed.
 */
#include "platform/win32/full_screen.h"

#include <commctrl.h>

#include <map>

namespace vexa::win32 {
namespace {

constexpr UINT_PTR kKeysSubclassId = 0x46;  // 'F'
// Key message flags: Alt held (context code), and the key already down before.
constexpr LPARAM kAltDown = LPARAM{1} << 29;
constexpr LPARAM kWasDown = LPARAM{1} << 30;

// The placement each full-screen window gives back; the UI thread's alone.
std::map<HWND, WINDOWPLACEMENT>& saved_placements() {
  static std::map<HWND, WINDOWPLACEMENT> placements;
  return placements;
}

void enter(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  // Both queries come before any change, so a failure leaves the window as it was and not marked
  // as full screen.
  if (!GetWindowPlacement(window, &placement) ||
      !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return;
  }
  saved_placements()[window] = placement;
  const auto style = GetWindowLongPtrW(window, GWL_STYLE);
  SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
  const RECT& area = monitor.rcMonitor;
  // SWP_FRAMECHANGED makes the new style take effect on the frame. A monitor spanning 1920 to 4480
  // gives a width of 2560.
  SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void leave(HWND window) {
  auto found = saved_placements().find(window);
  // Copied because the erase invalidates the iterator. The entry must exist, which set_full_screen
  // checks first.
  const WINDOWPLACEMENT placement = found->second;
  saved_placements().erase(found);
  const auto style = GetWindowLongPtrW(window, GWL_STYLE);
  SetWindowLongPtrW(window, GWL_STYLE, style | WS_OVERLAPPEDWINDOW);
  SetWindowPlacement(window, &placement);
  // Position and size are already restored; this call only has the frame recalculated for the
  // returned style.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

LRESULT CALLBACK keys_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (is_full_screen_key(static_cast<UINT>(wparam), lparam & kAltDown, lparam & kWasDown)) {
        set_full_screen(window, !is_full_screen(window));
        return 0;
      }
      break;
    case WM_SYSCHAR:
      if (wparam == VK_RETURN) return 0;  // the system would beep at Alt+Enter
      break;
    case WM_DESTROY:
      // Windows can reuse a handle, and a leftover entry would make a new window look full screen.
      saved_placements().erase(window);
      RemoveWindowSubclass(window, keys_proc, kKeysSubclassId);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

bool is_full_screen(HWND window) { return saved_placements().count(window) > 0; }

void set_full_screen(HWND window, bool on) {
  // Entering twice would overwrite the saved placement with the full-screen one, and leaving
  // without an entry would dereference end().
  if (on == is_full_screen(window)) return;
  if (on) {
    enter(window);
  } else {
    leave(window);
  }
}

std::optional<WINDOWPLACEMENT> placement_before_full_screen(HWND window) {
  auto found = saved_placements().find(window);
  if (found == saved_placements().end()) return std::nullopt;
  return found->second;
}

bool is_full_screen_key(UINT virtual_key, bool alt, bool repeat) {
  // Holding the key down would otherwise flip the window back and forth.
  if (repeat) return false;
  return (virtual_key == VK_F11 && !alt) || (virtual_key == VK_RETURN && alt);
}

bool watch_full_screen_keys(HWND window) {
  // Subclassing again with the same procedure and id updates the existing entry, so keys are not
  // handled twice.
  return SetWindowSubclass(window, keys_proc, kKeysSubclassId, 0) != FALSE;
}

}  // namespace vexa::win32
