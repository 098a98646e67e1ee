#pragma once

// The Windows backend's own view of the loop and the main window, shared by
// its files.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/loop_control.h"
#include "platform/win32/com.h"
#include "platform/window.h"

namespace vexa {
namespace win32 {

// Why the running game gives up after a runtime process failure.
struct GiveUpReason {
  std::string what;              // in words, for stderr and the player's notice
  bool browser_running = false;  // the browser process still runs and holds what the page stored
};

// Posted to the main window once the game has given up: the end then comes
// from the loop, not from inside the runtime's event.
inline constexpr UINT kGiveUpMessage = WM_APP + 1;

}  // namespace win32

struct EventLoop::Impl {
  LoopEvents events;
  bool running = false;  // run() has started delivering events
  // What ending the process does first, in order; each is set by its owner.
  std::function<void()> hide_window;
  std::function<void()> close_web_view;  // and wait for its browser process, bounded
  // The registered message by which a later launch asks for the window; 0 when
  // the loop claimed no instance.
  UINT present_message = 0;

  // True once the process is on its way out.
  bool closing() const noexcept { return finishing_ || events.exiting(); }

  // Runs the exit steps, delivers LoopEvent::Ended when the loop runs and ends
  // the process with code 0. A call made while the steps run (the session
  // ending during their wait) returns at once and leaves the exit to the first.
  void finish();

  // Ends the process with code 1 after `reason`: "Error: <what>" on stderr,
  // the web view closed and waited for when its browser process still runs,
  // the closing notice over `owner`, then the window hidden. Returns at once
  // when an exit is already under way.
  void give_up(const win32::GiveUpReason& reason, HWND owner);

 private:
  bool finishing_ = false;
};

struct MainWindow::Impl {
  EventLoop::Impl* loop = nullptr;
  HWND window = nullptr;
  int min_width = 0;   // logical units
  int min_height = 0;
  bool dark = false;  // the title bar and the background follow the dark app theme
  std::optional<win32::GiveUpReason> given_up;  // the first failure the game gave up on
  win32::ComPtr<IDropTarget> drop_target;
};

namespace win32 {

// The main window's class name, by which the installer also finds the running game.
inline constexpr wchar_t kMainWindowClass[] = L"Window Class";

// Ends the process at once with the system's fail-fast status (0xC0000409)
// after one line on stderr naming `step` and the system's `error`.
[[noreturn]] void fail_fast(std::string_view step, DWORD error);

// The function `name` exported by `module` as type F, or nullptr.
template <class F>
F find_function(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The system's message for `code` (an HRESULT or a Win32 error), one line.
std::string system_message(DWORD code);

}  // namespace win32
}  // namespace vexa
