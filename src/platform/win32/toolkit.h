#pragma once

// The Windows backend's own view of the loop and the main window, shared by
// its files.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/loop_control.h"
#include "platform/win32/com.h"
#include "platform/window.h"

namespace vexa {

struct EventLoop::Impl {
  LoopEvents events;
  bool running = false;  // run() has started delivering events
  // What ending the process does first, in order: the window hidden, the web
  // view closed with its browser process waited for.
  std::vector<std::function<void()>> exit_steps;

  // Runs the exit steps, delivers LoopEvent::Ended when the loop runs and ends
  // the process with code 0. A call made while the steps run (the session
  // ending during their wait) returns at once and leaves the exit to the first.
  void finish();

 private:
  bool finishing_ = false;
};

struct MainWindow::Impl {
  EventLoop::Impl* loop = nullptr;
  HWND window = nullptr;
  int min_width = 0;   // logical units
  int min_height = 0;
  win32::ComPtr<IDropTarget> drop_target;
};

namespace win32 {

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
