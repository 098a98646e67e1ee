#pragma once

// How the game's web view ends: closed and waited for at every exit, and a
// runtime failure the game cannot go on from handled by the loop rather than
// inside the runtime's event (no modal loop runs within a WebView2 callback).

#include <memory>
#include <variant>

#include "platform/web_view.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/web_view_host.h"

namespace vexa::win32 {

// Notes the first `reason` in `window` and posts kGiveUpMessage to it; the
// main window's procedure then calls EventLoop::Impl::give_up.
GiveUp give_up_from_loop(MainWindow::Impl& window);

// The game's web view in `window`, made through `factory`, with those two ends.
std::variant<std::unique_ptr<WebViewHost>, WebViewError> create_game_web_view(MainWindow& window,
                                                                             const WebViewConfig& config,
                                                                             CreateEnvironment factory);

}  // namespace vexa::win32
