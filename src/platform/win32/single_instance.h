#pragma once

#include <windows.h>

#include <string_view>

namespace vexa::win32 {

// The running game's answers to a later launch's request for its window; 0,
// what any other window answers a message it does not know, means "not the game".
inline constexpr LRESULT kPresented = 0x7E51;
inline constexpr LRESULT kClosing = 0x7E52;

// The message a later launch sends the main window (a registered one, the same
// in every process for `application_id`).
UINT present_request(std::wstring_view application_id);

// Makes this process the user's one game: it holds the mutex "Local\<id>" for
// the rest of its life. A launch while the game runs asks each top-level window
// of the main window's class for the game's window; the game's answers
// kPresented (it came to the front) and the launch ends with code 0, or
// kClosing, and the launch waits for the mutex, as it does while the game has
// no window yet, and then starts.
void claim_instance(std::wstring_view application_id);

// The main window's answer to present_request: kClosing when the game is on
// its way out, else kPresented once `window` is restored and in front.
LRESULT answer_present(HWND window, bool closing);

}  // namespace vexa::win32
