#pragma once

// Full screen for the main window: borderless over its monitor's whole
// rectangle, giving back the placement it had when it leaves. F11 and
// Alt+Enter switch it; Escape stays the page's.

#include <windows.h>

#include <optional>

namespace vexa::win32 {

// Whether `window` is in full screen.
bool is_full_screen(HWND window);

// Puts `window` into full screen over its monitor, keeping its placement, or
// gives that placement back; nothing when it already is as asked.
void set_full_screen(HWND window, bool on);

// The placement `window` returns to when it leaves full screen; nothing when
// it is not in full screen.
std::optional<WINDOWPLACEMENT> placement_before_full_screen(HWND window);

// Whether a key press is one of the full-screen keys: F11, or Enter with Alt
// (key repeats are not).
bool is_full_screen_key(UINT virtual_key, bool alt, bool repeat);

// Lets the full-screen keys pressed while `window` itself has the focus switch
// it; false when the window cannot be subclassed.
bool watch_full_screen_keys(HWND window);

}  // namespace vexa::win32
