#pragma once

// A parent window and the host's creation against the fake runtime.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "fake_runtime.h"
#include "platform/win32/web_view_host.h"
#include "scheme/vexa_scheme.h"

namespace vexa {

class WebViewTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    parent = CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
  }
  void TearDown() override {
    host.reset();
    DestroyWindow(parent);
    fake::reset();
  }

  // Runs the creation; true when it gave a host.
  bool create() {
    auto result = win32::create_web_view(parent, config, fake::create_environment,
                                         [this](const win32::GiveUpReason& reason) {
                                           given_up.push_back(reason.what);
                                           browser_running.push_back(reason.browser_running);
                                         });
    if (auto* error = std::get_if<WebViewError>(&result)) {
      failure = error->description;
      return false;
    }
    host = std::move(std::get<std::unique_ptr<WebViewHost>>(result));
    return true;
  }

  fake::Runtime& runtime() { return fake::runtime(); }

  WebViewConfig config{.start_address = kStartAddress, .schemes = {{kAssetScheme, serve_asset}}};
  HWND parent = nullptr;
  std::unique_ptr<WebViewHost> host;
  std::string failure;
  std::vector<std::string> given_up;  // what the host gave up on, in order
  std::vector<bool> browser_running;  // and whether the browser process still ran each time
};

}  // namespace vexa
