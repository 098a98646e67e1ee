#pragma once

// The window as the player left it: reading back what a backend stored, and
// keeping a stored rectangle on a connected screen. Plain C++, no display.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexa {

// Sizes a restored window may take, in the backend's units.
struct WindowLimits {
  int min_width = 0;
  int min_height = 0;
};

// No screen is larger than this; a bigger stored size is not one the window had.
inline constexpr int kMaxWindowExtent = 16384;
// Window positions stay within the range every system's coordinates take.
inline constexpr int kMaxWindowCoordinate = 32767;

// The stored values as text, each missing when it was not stored. The
// position is kept only where the system lets programs place windows.
struct StoredWindow {
  std::optional<std::string> left{};
  std::optional<std::string> top{};
  std::optional<std::string> width{};
  std::optional<std::string> height{};
  std::optional<std::string> maximized{};
  std::optional<std::string> full_screen{};
};

// A window's top-left corner.
struct WindowPosition {
  int left = 0;
  int top = 0;
};

// The state a window is restored to.
struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<WindowPosition> position{};
  bool maximized = false;
  bool full_screen = false;
};

// The state in `stored`, or nothing when it holds no size or any value that
// is not one the window can have (not a plain decimal number, a size below
// `limits` or above kMaxWindowExtent, a position beyond kMaxWindowCoordinate,
// only one of left and top, a flag other than "true" or "false"): the caller
// then keeps its default window. Missing flags read as false.
std::optional<WindowState> restore_window_state(const StoredWindow& stored, const WindowLimits& limits);

// The values that `restore_window_state` reads back as `state`.
StoredWindow store_window_state(const WindowState& state);

// A rectangle on screen; right and bottom are exclusive.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const noexcept { return right - left; }
  int height() const noexcept { return bottom - top; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// `window` unchanged when at least 32 pixels of it each way (all of a smaller
// one) lie on one of `screens` (the work areas of the
// connected monitors, the first the primary), else moved to the centre of the
// first and shrunk to fit it; `window` itself when there is no screen.
ScreenRect keep_on_screen(const ScreenRect& window, std::span<const ScreenRect> screens);

}  // namespace vexa
