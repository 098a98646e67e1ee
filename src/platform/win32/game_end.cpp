/*
 * Creates the web view with a failure callback that defers to the message loop, and ties a
 * successfully made host to the loop's exit.
 */
#include "platform/win32/game_end.h"

#include "platform/win32/browser_exit.h"

namespace vexa::win32 {

GiveUp give_up_from_loop(MainWindow::Impl& window) {
  return [&window](const GiveUpReason& reason) {
    // Later failures neither replace the first reason nor post again. The captured reference
    // requires `window` to outlive this callback.
    if (window.given_up) return;
    window.given_up = reason;
    PostMessageW(window.window, kGiveUpMessage, 0, 0);
  };
}

std::variant<std::unique_ptr<WebViewHost>, WebViewError> create_game_web_view(MainWindow& window,
                                                                             const WebViewConfig& config,
                                                                             CreateEnvironment factory) {
  auto host = create_web_view(window.impl().window, config, factory, give_up_from_loop(window.impl()));
  if (auto* made = std::get_if<std::unique_ptr<WebViewHost>>(&host)) close_on_exit(*window.impl().loop, **made);
  return host;
}

}  // namespace vexa::win32
