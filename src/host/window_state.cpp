/*
 * Turns stored text into a window state and back, and moves a window that lies out of reach onto
 * the first screen. Reading is all or nothing: the small parsers return nothing for a bad value,
 * and a single such result makes restore_window_state give up the whole state. Screens play no
 * part in that step, so a restored position can still lie off every screen until keep_on_screen
 * has checked its rectangle. The functions share no state beyond constants.
 */
#include "host/window_state.h"

#include <algorithm>
#include <charconv>

namespace vexa {
namespace {

constexpr std::string_view kTrue = "true";
constexpr std::string_view kFalse = "false";

// A plain decimal integer: an optional "-", digits, nothing else (no spaces,
// no "+", no fraction); nothing when it does not fit an int.
std::optional<int> parse_int(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // Comparing `stop` with the end rejects trailing text: "12px" parses as 12 but stops at the "p".
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<int> parse_extent(const std::optional<std::string>& text, int minimum) {
  // A missing size fails here, whereas a missing flag passes as false.
  if (!text) return std::nullopt;
  auto value = parse_int(*text);
  if (!value || *value < minimum || *value > kMaxWindowExtent) return std::nullopt;
  return value;
}

std::optional<int> parse_coordinate(const std::string& text) {
  auto value = parse_int(text);
  // Negative values are valid, since a monitor can lie left of or above the primary one.
  if (!value || *value < -kMaxWindowCoordinate || *value > kMaxWindowCoordinate) return std::nullopt;
  return value;
}

// Missing reads as false; anything but the two words is corrupt.
std::optional<bool> parse_flag(const std::optional<std::string>& text) {
  if (!text || *text == kFalse) return false;
  if (*text == kTrue) return true;
  return std::nullopt;
}

// A window counts as reachable when this much of it, or all of a smaller one,
// lies on a screen in both directions: enough to grab and drag it.
constexpr int kReachable = 32;

bool reachable_on(const ScreenRect& window, const ScreenRect& screen) {
  // Negative when the two are apart, so no separate overlap test is needed.
  const int across = std::min(window.right, screen.right) - std::max(window.left, screen.left);
  const int down = std::min(window.bottom, screen.bottom) - std::max(window.top, screen.top);
  // With 1920 pixels across, a 100-wide window at left 1900 shows only 20 and fails. The tests
  // against zero matter for an empty window, whose required overlap would otherwise be 0.
  return across >= std::min(kReachable, window.width()) && down >= std::min(kReachable, window.height()) &&
         across > 0 && down > 0;
}

}  // namespace

std::optional<WindowState> restore_window_state(const StoredWindow& stored, const WindowLimits& limits) {
  auto width = parse_extent(stored.width, limits.min_width);
  auto height = parse_extent(stored.height, limits.min_height);
  auto maximized = parse_flag(stored.maximized);
  auto full_screen = parse_flag(stored.full_screen);
  if (!width || !height || !maximized || !full_screen) return std::nullopt;
  WindowState state{.width = *width, .height = *height, .maximized = *maximized, .full_screen = *full_screen};
  // No position at all is valid and leaves `position` empty; half a position rejects the size and
  // flags too.
  if (stored.left || stored.top) {
    if (!stored.left || !stored.top) return std::nullopt;
    auto left = parse_coordinate(*stored.left);
    auto top = parse_coordinate(*stored.top);
    if (!left || !top) return std::nullopt;
    state.position = WindowPosition{*left, *top};
  }
  return state;
}

StoredWindow store_window_state(const WindowState& state) {
  StoredWindow stored{
      .width = std::to_string(state.width),
      .height = std::to_string(state.height),
      .maximized = std::string(state.maximized ? kTrue : kFalse),
      .full_screen = std::string(state.full_screen ? kTrue : kFalse),
  };
  if (state.position) {
    stored.left = std::to_string(state.position->left);
    stored.top = std::to_string(state.position->top);
  }
  return stored;
}

ScreenRect keep_on_screen(const ScreenRect& window, std::span<const ScreenRect> screens) {
  if (screens.empty()) return window;
  // One screen must pass by itself: overlaps with several screens are not added up.
  if (std::any_of(screens.begin(), screens.end(), [&](const ScreenRect& s) { return reachable_on(window, s); })) {
    return window;
  }
  const ScreenRect& home = screens.front();
  // The clamp needs a home screen of no negative size; a window of negative size becomes empty.
  const int width = std::clamp(window.width(), 0, home.width());
  const int height = std::clamp(window.height(), 0, home.height());
  // A 1280-wide window on a screen from 0 to 1920 gets left 320 and right 1600.
  const int left = home.left + (home.width() - width) / 2;
  const int top = home.top + (home.height() - height) / 2;
  return {left, top, left + width, top + height};
}

}  // namespace vexa
