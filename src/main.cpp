// The desktop host: one window whose web view shows the game served from the
// embedded bundle over the "vexa" scheme.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "host/loop_control.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "scheme/vexa_scheme.h"

namespace vexa {
namespace {

constexpr std::string_view kProgramName = "vexa-zuzorev";
// The desktop's name for the game: its bus name on Linux, its instance mutex's on Windows.
constexpr std::string_view kApplicationId = "io.github.vexazuzorev.vexazuzorev";

// Only test hosts are built to let WebDriver drive the page, and then only when
// started with this argument; the game's own executable ignores it.
#ifdef VEXA_AUTOMATION
constexpr bool kAutomationBuild = true;
#else
constexpr bool kAutomationBuild = false;
#endif
constexpr std::string_view kAutomationArgument = "--automation";

// Only the test fixture's host trusts the certificate of the tests' loopback
// https server, named by VEXA_TEST_CERTIFICATE; no other build reads it.
std::string test_certificate() {
#ifdef VEXA_FIXTURE
  const char* path = std::getenv("VEXA_TEST_CERTIFICATE");
  return path ? path : "";
#else
  return "";
#endif
}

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
// process with code 0; returns only when the web view cannot be created, once
// the player has been told (the window and the loop still answering, so a
// later launch finds the game waiting for them). `automation` lets a
// WebDriver session drive the page.
void host_main(bool automation) {
  auto loop = EventLoop::create(kProgramName, kApplicationId);
  auto window = MainWindow::build(*loop, kMainWindow);
  WebViewConfig config{
      .start_address = kStartAddress,
      .schemes = {{kAssetScheme, serve_asset}},
      .automation = automation,
      .loopback_certificate = test_certificate()};
  auto host = create_web_view(*window, config);
  if (auto* error = std::get_if<WebViewError>(&host)) {
    std::fprintf(stderr, "Error: %s\n", error->description.c_str());
    std::fflush(stderr);
    tell_player(*error);
    return;
  }
  loop->run(on_event);
}

}  // namespace vexa

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation |= vexa::kAutomationBuild && argv[i] == vexa::kAutomationArgument;
  vexa::host_main(automation);
  return 1;
}
