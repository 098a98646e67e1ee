#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/window.h"
#include "scheme/http.h"

namespace vexa {

// A custom scheme's stateless handler; it answers on the main thread.
using SchemeHandler = HttpResponse (*)(const HttpRequest&) noexcept;

struct SchemeRegistration {
  std::string_view scheme;
  SchemeHandler handler;
};

// The web view's fixed configuration.
struct WebViewConfig {
  std::string_view start_address;
  std::vector<SchemeRegistration> schemes;  // each request reaches only the handler of its own scheme
  bool focused = true;             // keyboard focus inside the page at start
  bool developer_tools = false;    // inspector and toolkit debugger reachable
  bool zoom = false;               // pinch zoom allowed
  bool swipe_navigation = false;   // back/forward gestures
  bool media_autoplay = true;      // media may play without a user gesture
  bool browser_keys = true;        // Alt+Left/Right, F5, Ctrl+R
  bool default_context_menu = true;
  bool ipc_bridge = true;          // frozen window.ipc whose messages are dropped
  bool automation = false;         // a WebDriver session may drive the view (GTK test hosts only)
  // A PEM certificate file trusted for https on 127.0.0.1 (GTK fixture hosts only); empty for none.
  std::string loopback_certificate = {};
};

// Owns the web view and everything it needs; never released on the normal path.
class WebViewHost {
 public:
  ~WebViewHost();
  struct Impl;

  explicit WebViewHost(std::unique_ptr<Impl> impl);
  Impl& impl() noexcept { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Why the web view could not be made.
struct WebViewError {
  std::string description;
  std::string call = {};   // the failing call, where the backend names one
  std::uint32_t code = 0;  // its error code (an HRESULT on Windows); 0 when none
};

// Puts the web view into `window`, registers the schemes and opens the start
// address, or gives an error when the runtime refuses the view. WebKitGTK
// returns once the start page has committed (an error too when its web process
// ends before that); WebView2 returns once the navigation has started.
std::variant<std::unique_ptr<WebViewHost>, WebViewError> create_web_view(MainWindow& window,
                                                                        const WebViewConfig& config);

// Tells the player that the game cannot start because of `error`, after the
// "Error: " line on stderr, and returns once they have read it: a message box
// on Windows, where a GUI program's stderr reaches nobody; nothing more where
// the line reaches a terminal.
void tell_player(const WebViewError& error);

}  // namespace vexa
