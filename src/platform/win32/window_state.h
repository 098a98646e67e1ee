#pragma once

// The main window's placement (normal rectangle, maximised, full screen), kept
// per user as text values under a registry key of HKEY_CURRENT_USER and
// restored at the next launch.

#include <windows.h>

#include <string>
#include <string_view>

namespace vexa::win32 {

// Gives `window` the placement stored under `key`, moved onto a connected
// monitor when its own is gone; false, leaving the window as built, when
// nothing valid is stored (a client area below `min_width` x `min_height`
// logical units is not). Call before the window is shown.
bool restore_window_state(HWND window, const std::wstring& key, int min_width, int min_height);

// Stores `window`'s placement under `key` (while in full screen, the one it
// returns to); false when the registry refuses it.
bool store_window_state(HWND window, const std::wstring& key);

// Has `window` store its placement under `key` when it is asked to close;
// false when the window cannot be subclassed.
bool store_window_state_on_close(HWND window, std::wstring key);

// The registry key the state of the window titled `title` is kept under:
// Software\<title> of the current user.
std::wstring window_state_key(std::wstring_view title);

// Restores the state kept for the window titled `title` and stores it again
// at close; a window that cannot be subclassed is fatal.
void keep_window_state(HWND window, std::wstring_view title, int min_width, int min_height);

}  // namespace vexa::win32
