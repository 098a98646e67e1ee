// The desktop host: one window whose web view shows the game served from the
// embedded bundle over the "vexa" scheme.

#include <cstdio>
#include <variant>

#include "host/loop_control.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "scheme/vexa_scheme.h"

namespace vexa {
namespace {

constexpr std::string_view kProgramName = "vexa-zuzorev";

constexpr WindowAttributes kMainWindow{
    .title = "Vexa Zuzorev",
    .width = 1280,
    .height = 720,
    .min_width = 900,
    .min_height = 560,
    .icon_name = kProgramName,
    .keep_state = true,
};

}  // namespace

// Starts the host and runs it until the window is closed, which ends the
// process with code 0; returns only when the web view cannot be created.
WebViewError host_main() {
  auto loop = EventLoop::create(kProgramName);
  auto window = MainWindow::build(*loop, kMainWindow);
  WebViewConfig config{.start_address = kStartAddress, .schemes = {{kAssetScheme, serve_asset}}};
  auto host = create_web_view(*window, config);
  if (auto* error = std::get_if<WebViewError>(&host)) return *error;
  loop->run(on_event);
}

}  // namespace vexa

int main() {
  vexa::WebViewError error = vexa::host_main();
  std::fprintf(stderr, "Error: %s\n", error.description.c_str());
  std::fflush(stderr);
  vexa::tell_player(error);
  return 1;
}
