/*
 * Works out the first window's outer rectangle in pixels and applies it. fit_first_window scales
 * the logical sizes by the window's DPI, measures the frame, and passes plain values to
 * first_window_rect, which does the arithmetic without calling the system. A window that lies
 * inside the work area keeps its place and size; otherwise it is shrunk and centred. Client sizes
 * and outer sizes differ by the frame, so the two must not be mixed.
 */
#include "platform/win32/window_fit.h"

#include <algorithm>

#include "platform/win32/appearance.h"

namespace vexa::win32 {
namespace {

LONG width(const RECT& rect) { return rect.right - rect.left; }
LONG height(const RECT& rect) { return rect.bottom - rect.top; }

bool inside(const RECT& rect, const RECT& area) {
  // RECT's right and bottom are exclusive, so a window that exactly fills the area still counts as
  // inside.
  return rect.left >= area.left && rect.top >= area.top && rect.right <= area.right && rect.bottom <= area.bottom;
}

// The largest size of `client`'s aspect ratio within `room`, or `client` itself when it fits.
SIZE shrink_to(SIZE client, SIZE room) {
  if (client.cx <= room.cx && client.cy <= room.cy) return client;
  // Compare room.cx / client.cx with room.cy / client.cy without rounding.
  if (static_cast<long long>(room.cx) * client.cy <= static_cast<long long>(room.cy) * client.cx) {
    return {room.cx, static_cast<LONG>(static_cast<long long>(room.cx) * client.cy / client.cx)};
  }
  // Height is the tighter limit here. A 1920 x 1080 client in a room of 1904 x 1001 gives 1001 *
  // 1920 / 1080, rounded down to 1779 x 1001.
  return {static_cast<LONG>(static_cast<long long>(room.cy) * client.cx / client.cy), room.cy};
}

}  // namespace

RECT first_window_rect(const RECT& placed, const RECT& work_area, SIZE client, SIZE minimum, SIZE frame) {
  const RECT as_placed{placed.left, placed.top, placed.left + client.cx + frame.cx, placed.top + client.cy + frame.cy};
  if (inside(as_placed, work_area)) return as_placed;
  // At least one pixel each way, so a frame larger than the work area cannot pass a zero or
  // negative room to shrink_to.
  const SIZE room{std::max(width(work_area) - frame.cx, LONG{1}), std::max(height(work_area) - frame.cy, LONG{1})};
  SIZE fitted = shrink_to(client, room);
  // Raising a side to its minimum may give up the aspect ratio; capping that minimum at the room
  // keeps the window within the work area.
  fitted.cx = std::max(fitted.cx, std::min(minimum.cx, room.cx));
  fitted.cy = std::max(fitted.cy, std::min(minimum.cy, room.cy));
  const SIZE outer{fitted.cx + frame.cx, fitted.cy + frame.cy};
  const LONG left = work_area.left + (width(work_area) - outer.cx) / 2;
  const LONG top = work_area.top + (height(work_area) - outer.cy) / 2;
  return {left, top, left + outer.cx, top + outer.cy};
}

POINT minimum_track_size(SIZE minimum, const RECT& work_area) {
  return {std::min(minimum.cx, width(work_area)), std::min(minimum.cy, height(work_area))};
}

RECT work_area(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

void fit_first_window(HWND window, int width_units, int height_units, int min_width, int min_height) {
  const UINT dpi = GetDpiForWindow(window);
  RECT frame{0, 0, 0, 0};
  // Adjusting an empty rectangle leaves only the frame: left and top go negative, so its width and
  // height are the sums of both sides.
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
  RECT placed{};
  GetWindowRect(window, &placed);
  const RECT fitted = first_window_rect(placed, work_area(window), {physical(width_units, dpi), physical(height_units, dpi)},
                                        {physical(min_width, dpi), physical(min_height, dpi)},
                                        {width(frame), height(frame)});
  SetWindowPos(window, nullptr, fitted.left, fitted.top, width(fitted), height(fitted),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace vexa::win32
