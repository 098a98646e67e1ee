#pragma once

// The first window's size and place on the monitor it opens on: a client
// area of 1280 x 720 logical units is 1920 x 1080 pixels at 150 %, which with
// its frame cannot fit a 1920 x 1080 screen.

#include <windows.h>

namespace vexa::win32 {

// The first window's outer rectangle in pixels. `placed` is where the system
// put it; `client` and `minimum` are client sizes and `frame` what the frame
// adds to a client size. The window at `placed`'s corner with `client` is
// kept when it lies inside `work_area`. Otherwise the client is shrunk to fit
// with its aspect ratio kept, but not below `minimum` unless the work area is
// smaller, and the window is centred in the work area.
RECT first_window_rect(const RECT& placed, const RECT& work_area, SIZE client, SIZE minimum, SIZE frame);

// The smallest outer size the user may drag the window to: `minimum`, but
// never more than `work_area` holds.
POINT minimum_track_size(SIZE minimum, const RECT& work_area);

// The work area of the monitor that holds most of `window`.
RECT work_area(HWND window);

// Sizes and places the not yet shown `window` by first_window_rect for a
// client area of `width` x `height` logical units, at least `min_width` x
// `min_height`, at the DPI of the monitor it opened on.
void fit_first_window(HWND window, int width, int height, int min_width, int min_height);

}  // namespace vexa::win32
