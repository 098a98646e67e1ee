/*
 * Turns the view's ProcessFailed events into a reload of the start page, a call to give_up or
 * nothing. The event handler reads the kind of failure, passes it with the current tick count to
 * FailurePolicy::decide and carries out the answer. One policy object lives as long as the
 * handler, so the time of the last reload carries over from one event to the next.
 */
#include "platform/win32/process_failures.h"

#include <memory>
#include <utility>

#include "platform/win32/com.h"

namespace vexa::win32 {
namespace {

constexpr char kBrowserLost[] = "the WebView2 browser process that shows the game ended";
constexpr char kPageFailedTwice[] = "the game's page stopped twice within a minute";

}  // namespace

Recovery FailurePolicy::decide(COREWEBVIEW2_PROCESS_FAILED_KIND kind, std::uint64_t now_ms) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return Recovery::Close;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      // The first page failure has no earlier reload and gets one. With a reload noted at 100,000
      // ms, a failure at 159,999 comes 59,999 ms later and closes, while one at 160,000 reloads
      // and restarts the window. Closing leaves the noted time as it was.
      if (last_reload_ && now_ms - *last_reload_ < kRepeatWindowMs) return Recovery::Close;
      last_reload_ = now_ms;
      return Recovery::Reload;
    default:
      return Recovery::Ignore;
  }
}

Failure add_process_failure_handler(ICoreWebView2* view, std::wstring start_address, GiveUp give_up) {
  auto policy = std::make_shared<FailurePolicy>();
  auto handler = make_handler<ICoreWebView2ProcessFailedEventHandler>(
      [policy, start = std::move(start_address), give_up = std::move(give_up)](
          ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        if (HRESULT result = args->get_ProcessFailedKind(&kind); FAILED(result)) return result;
        switch (policy->decide(kind, GetTickCount64())) {
          case Recovery::Reload:
            // The progress is in the page's storage: the start page picks it up.
            return sender->Navigate(start.c_str());
          case Recovery::Close:
            // Only noted here: the handler returns before anything is shown.
            if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
              give_up({kBrowserLost, false});
            } else {
              give_up({kPageFailedTwice, true});
            }
            return S_OK;
          case Recovery::Ignore:
            return S_OK;
        }
        return S_OK;
      });
  EventRegistrationToken token{};
  if (HRESULT result = view->add_ProcessFailed(handler.Get(), &token); FAILED(result)) {
    return {"add_ProcessFailed", result};
  }
  return {};
}

}  // namespace vexa::win32
