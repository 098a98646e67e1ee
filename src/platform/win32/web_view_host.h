#pragma once

// The Windows web view host's creation, with the environment factory as a
// parameter: the loader's CreateCoreWebView2EnvironmentWithOptions in the
// game, a fake runtime's in tests.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/web_view.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/webview2.h"

namespace vexa::win32 {

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                   ICoreWebView2EnvironmentOptions* options,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

// The web view's fixed runtime arguments and target version.
inline constexpr wchar_t kBrowserArguments[] = L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
inline constexpr wchar_t kAutoplayArgument[] = L" --autoplay-policy=no-user-gesture-required";
inline constexpr wchar_t kTargetBrowserVersion[] = L"143.0.3650.58";
// Every document gets a frozen, read-only window.ipc; its messages are dropped.
inline constexpr wchar_t kIpcBridge[] =
    L"Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> "
    L"window.chrome.webview.postMessage(s) }) });";

// The first failing call of a creation step, or none.
struct Failure {
  std::string_view call;
  HRESULT result = S_OK;

  bool failed() const noexcept { return FAILED(result); }
};

// What the running game does when it gives up after a runtime process failure.
using GiveUp = std::function<void(const GiveUpReason& reason)>;

// Puts a WebView2 web view made through `create_environment` into `window`,
// step by step; returns once every step has completed, or with an error that
// names the failing call with its HRESULT and message. A lost browser process,
// or a page that fails twice within a minute, is handed to `give_up`.
std::variant<std::unique_ptr<WebViewHost>, WebViewError> create_web_view(HWND window, const WebViewConfig& config,
                                                                        CreateEnvironment create_environment,
                                                                        GiveUp give_up);

// The error for `call` failing with `result`, described as
// "<call> failed: 0x<hresult> <system message>".
WebViewError web_view_error(std::string_view call, HRESULT result);

}  // namespace vexa::win32
