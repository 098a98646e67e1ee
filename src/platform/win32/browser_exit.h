#pragma once

// The end of the runtime's browser process, which writes what the page stored
// (its local storage) to disk as it shuts down: the exit waits for it.

#include <memory>

#include "platform/web_view.h"
#include "platform/win32/com.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/webview2.h"

namespace vexa::win32 {

// The longest the exit waits for the browser process after the window is gone.
inline constexpr DWORD kBrowserExitCapMs = 2000;

enum class BrowserExit {
  Exited,      // the browser process ended in time
  TimedOut,    // still running at the cap
  Unobserved,  // neither the event nor the process was available
};

// Watches one browser process: BrowserProcessExited where the environment
// offers it (ICoreWebView2Environment5), else the process named by the view.
class BrowserExitWatch {
 public:
  // Starts watching; made before the web view is closed, while it still names its process.
  BrowserExitWatch(ComPtr<ICoreWebView2Environment> environment, ICoreWebView2* view);
  BrowserExitWatch(const BrowserExitWatch&) = delete;
  BrowserExitWatch& operator=(const BrowserExitWatch&) = delete;
  ~BrowserExitWatch();

  // Runs the thread's messages until the process has ended or `cap_ms` have passed.
  BrowserExit wait(DWORD cap_ms);

 private:
  ComPtr<ICoreWebView2Environment5> environment_;
  EventRegistrationToken token_{};
  std::shared_ptr<bool> exited_ = std::make_shared<bool>(false);
  HANDLE process_ = nullptr;
};

// Closes `host`'s web view (controller, view and container let go) and waits
// for its browser process, at most `cap_ms`.
BrowserExit close_and_wait(WebViewHost& host, DWORD cap_ms);

// Adds the web view's part of the exit to `loop`: close `host`'s web view and
// wait for the browser process, at most kBrowserExitCapMs.
void close_on_exit(EventLoop::Impl& loop, WebViewHost& host);

}  // namespace vexa::win32
