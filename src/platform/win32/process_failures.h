#pragma once

// What the host does when one of the runtime's processes fails under the
// running game: a dead browser process would leave a dead, empty window, a
// dead or hung page a blank or frozen one.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32/webview2.h"
#include "platform/win32/web_view_host.h"

namespace vexa::win32 {

// A failure the host answers.
enum class Recovery {
  Ignore,  // a helper process (GPU, utility, a frame's): the runtime restarts it
  Reload,  // the page's process exited or hangs: open the start page again
  Close,   // the browser process is gone, or the page failed twice within kRepeatWindowMs
};

// Two page failures closer than this end the game rather than reload forever.
inline constexpr std::uint64_t kRepeatWindowMs = 60'000;

// Decides each process failure in turn; remembers the last reload.
class FailurePolicy {
 public:
  // The answer to a failure of `kind` at `now_ms` (a monotonic clock).
  Recovery decide(COREWEBVIEW2_PROCESS_FAILED_KIND kind, std::uint64_t now_ms);

 private:
  std::optional<std::uint64_t> last_reload_;
};

// Handles the view's ProcessFailed: reloads `start_address` or calls `give_up`
// as the policy decides.
Failure add_process_failure_handler(ICoreWebView2* view, std::wstring start_address, GiveUp give_up);

}  // namespace vexa::win32
