/*
 * Waits for the web view's browser process to end while still dispatching the thread's messages.
 * The constructor settles on one source, the environment's exit event or else a process handle,
 * and wait watches that source until a deadline. close_on_exit stores the closing step in the
 * loop, to be run later.
 */
#include "platform/win32/browser_exit.h"

#include "platform/win32/web_view_host.h"

namespace vexa::win32 {

BrowserExitWatch::BrowserExitWatch(ComPtr<ICoreWebView2Environment> environment, ICoreWebView2* view) {
  if (environment && SUCCEEDED(environment.As(&environment_))) {
    // The handler holds its own share of the flag, so it can still write to it after the watch is
    // gone.
    auto handler = make_handler<ICoreWebView2BrowserProcessExitedEventHandler>(
        [exited = exited_](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
          *exited = true;
          return S_OK;
        });
    if (SUCCEEDED(environment_->add_BrowserProcessExited(handler.Get(), &token_))) return;
    // An empty environment_ lets wait and the destructor rely on the process handle alone.
    environment_.Reset();
  }
  UINT32 id = 0;
  if (view && SUCCEEDED(view->get_BrowserProcessId(&id)) && id) process_ = OpenProcess(SYNCHRONIZE, FALSE, id);
}

BrowserExitWatch::~BrowserExitWatch() {
  if (environment_) environment_->remove_BrowserProcessExited(token_);
  if (process_) CloseHandle(process_);
}

BrowserExit BrowserExitWatch::wait(DWORD cap_ms) {
  if (!environment_ && !process_) return BrowserExit::Unobserved;
  const ULONGLONG deadline = GetTickCount64() + cap_ms;
  for (;;) {
    if (*exited_) return BrowserExit::Exited;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return BrowserExit::TimedOut;
    const DWORD handles = process_ ? 1 : 0;
    // Each pass waits only for the time left: 300 ms into a cap of 2000, that is 1700.
    // MWMO_INPUTAVAILABLE also wakes for messages already seen but still queued, which would
    // otherwise be slept on.
    const DWORD woke = MsgWaitForMultipleObjectsEx(handles, &process_, static_cast<DWORD>(deadline - now),
                                                   QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (handles && woke == WAIT_OBJECT_0) return BrowserExit::Exited;
    MSG message;
    // The event comes through the message queue; a quit message changes nothing now.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

void close_on_exit(EventLoop::Impl& loop, WebViewHost& host) {
  // Captured by reference, so host must still exist when the loop runs this.
  loop.close_web_view = [&host] { close_and_wait(host, kBrowserExitCapMs); };
}

}  // namespace vexa::win32
