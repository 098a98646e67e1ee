/*
 * Builds the WebView2 host inside the main window and takes it down again. create_web_view fills a
 * WebViewHost::Impl through build, which makes the container window, the environment, the
 * controller and the view, then sets them up, navigates and shows the result. The runtime answers
 * its creation calls later, through handlers that fill a Completion while finish pumps the
 * thread's messages, so the steps read as plain sequential code. The first failing step ends the
 * build, and destroying the Impl closes whatever exists by then.
 */
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/win32/address.h"
#include "platform/win32/browser_exit.h"
#include "platform/win32/container_window.h"
#include "platform/win32/environment_options.h"
#include "platform/win32/failure_notice.h"
#include "platform/win32/full_screen_events.h"
#include "platform/win32/language.h"
#include "platform/win32/page_events.h"
#include "platform/win32/process_failures.h"
#include "platform/win32/resource_requests.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/utf.h"
#include "platform/win32/web_view_host.h"

namespace vexa {

struct WebViewHost::Impl {
  HWND window = nullptr;     // the main window
  HWND container = nullptr;  // hosts the controller; gone after the page's window.close()
  std::unique_ptr<win32::ParentWatch> watch;  // keeps the web view fitted to the main window
  win32::ComPtr<ICoreWebView2Environment> environment;
  win32::ComPtr<ICoreWebView2Controller> controller;
  win32::ComPtr<ICoreWebView2> view;

  // Only a failed creation or the exit let go of the parts; a running host is never released.
  ~Impl() { close(); }

  // Closes the web view and lets go of every part but the environment.
  void close() {
    // The watch goes first because it works with the container and the controller, which are let
    // go next. The parts closed here end up null, so a second call, such as the destructor's after
    // close_and_wait, does nothing.
    watch.reset();
    if (controller) controller->Close();
    view.Reset();
    controller.Reset();
    // The page's window.close() may already have destroyed the container, leaving a stale handle
    // here.
    if (container && IsWindow(container)) DestroyWindow(container);
    container = nullptr;
  }
};

WebViewHost::WebViewHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WebViewHost::~WebViewHost() = default;

namespace win32 {
namespace {

// The result of an asynchronous WebView2 call, filled by its completion
// handler. Shared with the handler, which may outlive a failed creation.
template <class T>
struct Completion {
  bool done = false;
  // Stands until the handler runs, so an unfinished call cannot read as a success.
  HRESULT result = E_PENDING;
  ComPtr<T> value;
};

// A completion handler of interface I that fills `completion`.
template <class I, class T>
ComPtr<I> completion_handler(std::shared_ptr<Completion<T>> completion) {
  return make_handler<I>([completion](HRESULT result, T* value) {
    completion->done = true;
    completion->result = result;
    completion->value = value;
    return S_OK;
  });
}

// Runs the thread's messages until `done` is set; fails when the queue
// reports an error or a quit message comes first.
HRESULT wait_for(const bool& done) {
  MSG message;
  // The handler that sets done is itself delivered through this message queue, so a plain blocking
  // wait would never end. A call that completed at once skips the loop.
  while (!done) {
    // GetMessageW returns -1 for an error and 0 for WM_QUIT, so its result cannot be used as a
    // plain truth value. A quit gives 0x800704C7, made from ERROR_CANCELLED (1223).
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return HRESULT_FROM_WIN32(GetLastError());
    if (got == 0) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return S_OK;
}

// Waits for `completion` after its call returned `started`; the call's own
// failure, the wait's, or the completion's result.
template <class T>
HRESULT finish(HRESULT started, const std::shared_ptr<Completion<T>>& completion) {
  // When the call itself failed, its handler may never run, and waiting for it would hang.
  if (FAILED(started)) return started;
  if (HRESULT waited = wait_for(completion->done); FAILED(waited)) return waited;
  return completion->result;
}

std::wstring browser_arguments(const WebViewConfig& config) {
  // kAutoplayArgument brings its own leading space, so it can be appended directly.
  std::wstring arguments = kBrowserArguments;
  if (config.media_autoplay) arguments += kAutoplayArgument;
  return arguments;
}

Failure create_environment(CreateEnvironment factory, const WebViewConfig& config,
                           ComPtr<ICoreWebView2Environment>& environment) {
  auto options = make_environment_options(
      {browser_arguments(config), language_tag(GetUserDefaultUILanguage()), kTargetBrowserVersion});
  auto completion = std::make_shared<Completion<ICoreWebView2Environment>>();
  auto handler = completion_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(completion);
  // The two nulls choose the installed runtime and the default user data folder.
  HRESULT result = finish(factory(nullptr, nullptr, options.Get(), handler.Get()), completion);
  environment = completion->value;
  // A success without an object becomes a failure, so build can use the environment unchecked.
  if (SUCCEEDED(result) && !environment) result = E_POINTER;
  // The call's name is filled in on success too; Failure::failed looks at the result alone.
  return {kFactoryCall, result};
}

Failure create_controller(ICoreWebView2Environment* environment, HWND container,
                          ComPtr<ICoreWebView2Controller>& controller) {
  auto completion = std::make_shared<Completion<ICoreWebView2Controller>>();
  auto handler = completion_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(completion);
  ComPtr<ICoreWebView2Environment10> environment10;
  HRESULT result = S_OK;
  std::string_view call = "CreateCoreWebView2Controller";
  // Options need ICoreWebView2Environment10; an environment without it falls back to the plain
  // call. Either way the creation call's result goes through the same finish, and call holds the
  // name to report.
  if (SUCCEEDED(environment->QueryInterface(IID_PPV_ARGS(&environment10)))) {
    ComPtr<ICoreWebView2ControllerOptions> options;
    if (result = environment10->CreateCoreWebView2ControllerOptions(&options); FAILED(result)) {
      return {"CreateCoreWebView2ControllerOptions", result};
    }
    // The page's storage must survive restarts.
    if (result = options->put_IsInPrivateModeEnabled(FALSE); FAILED(result)) {
      return {"put_IsInPrivateModeEnabled", result};
    }
    call = "CreateCoreWebView2ControllerWithOptions";
    result = environment10->CreateCoreWebView2ControllerWithOptions(container, options.Get(), handler.Get());
  } else {
    result = environment->CreateCoreWebView2Controller(container, handler.Get());
  }
  result = finish(result, completion);
  controller = completion->value;
  if (SUCCEEDED(result) && !controller) result = E_POINTER;
  return {call, result};
}

Failure apply_settings(ICoreWebView2* view, const WebViewConfig& config) {
  ComPtr<ICoreWebView2Settings> settings;
  if (HRESULT result = view->get_Settings(&settings); FAILED(result)) return {"get_Settings", result};
  if (!settings) return {"get_Settings", E_POINTER};
  // Pairs each setter with its name, so that the loop can stop at the first failure and report
  // which one it was. These settings belong to the base interface and a failure ends the build,
  // while the results of the later ones are ignored.
  const struct {
    std::string_view call;
    HRESULT (STDMETHODCALLTYPE ICoreWebView2Settings::*put)(BOOL);
    bool value;
  } base[] = {
      {"put_IsStatusBarEnabled", &ICoreWebView2Settings::put_IsStatusBarEnabled, false},
      {"put_AreDefaultContextMenusEnabled", &ICoreWebView2Settings::put_AreDefaultContextMenusEnabled,
       config.default_context_menu},
      {"put_IsZoomControlEnabled", &ICoreWebView2Settings::put_IsZoomControlEnabled, config.zoom},
      {"put_AreDevToolsEnabled", &ICoreWebView2Settings::put_AreDevToolsEnabled, config.developer_tools},
      {"put_IsScriptEnabled", &ICoreWebView2Settings::put_IsScriptEnabled, true},
  };
  for (const auto& setting : base) {
    if (HRESULT result = (settings.Get()->*setting.put)(setting.value ? TRUE : FALSE); FAILED(result)) {
      return {setting.call, result};
    }
  }
  // Later settings versions are optional: a runtime without one keeps its default.
  ComPtr<ICoreWebView2Settings3> settings3;
  // Left untouched when browser_keys is set, so the runtime's default applies.
  if (!config.browser_keys && SUCCEEDED(settings.As(&settings3))) settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  ComPtr<ICoreWebView2Settings5> settings5;
  if (SUCCEEDED(settings.As(&settings5))) settings5->put_IsPinchZoomEnabled(config.zoom ? TRUE : FALSE);
  ComPtr<ICoreWebView2Settings6> settings6;
  if (SUCCEEDED(settings.As(&settings6))) settings6->put_IsSwipeNavigationEnabled(config.swipe_navigation ? TRUE : FALSE);
  ComPtr<ICoreWebView2Settings9> settings9;
  // The page declares no non-client regions; on is the runtime's recommended mode.
  if (SUCCEEDED(settings.As(&settings9))) settings9->put_IsNonClientRegionSupportEnabled(TRUE);
  return {};
}

Failure add_ipc_bridge(ICoreWebView2* view) {
  // Nothing is stored as a value here: the script's id is dropped, and IUnknown just gives
  // Completion a type. Waiting for the completion ensures the script is registered before build
  // navigates, so the first document gets it too.
  auto completion = std::make_shared<Completion<IUnknown>>();
  auto handler = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      [completion](HRESULT result, LPCWSTR) {
        completion->done = true;
        completion->result = result;
        return S_OK;
      });
  return {"AddScriptToExecuteOnDocumentCreated",
          finish(view->AddScriptToExecuteOnDocumentCreated(kIpcBridge, handler.Get()), completion)};
}

Failure show(WebViewHost::Impl& impl, const WebViewConfig& config) {
  if (HRESULT result = impl.controller->put_IsVisible(TRUE); FAILED(result)) return {"put_IsVisible", result};
  if (config.focused) {
    HRESULT result = impl.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    if (FAILED(result)) return {"MoveFocus", result};
  }
  return {"put_Bounds", fit_to_parent(impl.window, impl.container, impl.controller.Get())};
}

// Files dropped on the game stay out of it: the runtime's own window would
// otherwise take them past the main window's drop target and navigate away.
// A runtime without ICoreWebView2Controller4 keeps its default.
void refuse_external_drops(ICoreWebView2Controller* controller) {
  ComPtr<ICoreWebView2Controller4> controller4;
  if (SUCCEEDED(controller->QueryInterface(IID_PPV_ARGS(&controller4)))) controller4->put_AllowExternalDrop(FALSE);
}

// The order matters here. The handlers, filters and script are in place before Navigate, so the
// start page's own requests already reach the scheme handlers. Parts made before a failure stay in
// impl, whose destructor closes them.
Failure build(WebViewHost::Impl& impl, const WebViewConfig& config, CreateEnvironment factory, GiveUp give_up) {
  // OLE already set up the apartment for the drop target; this only makes sure.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  impl.container = create_container(impl.window);
  if (!impl.container) return {"creating the web view's window", HRESULT_FROM_WIN32(GetLastError())};
  if (Failure failure = create_environment(factory, config, impl.environment); failure.failed()) return failure;
  if (Failure failure = create_controller(impl.environment.Get(), impl.container, impl.controller); failure.failed()) {
    return failure;
  }
  if (HRESULT result = impl.controller->get_CoreWebView2(&impl.view); FAILED(result) || !impl.view) {
    return {"get_CoreWebView2", FAILED(result) ? result : E_POINTER};
  }
  ICoreWebView2* view = impl.view.Get();
  if (Failure failure = apply_settings(view, config); failure.failed()) return failure;
  refuse_external_drops(impl.controller.Get());
  const std::string game_address = web_address(config.start_address, config.schemes);
  if (Failure failure = add_page_handlers(view, impl.container, game_address); failure.failed()) return failure;
  // The same address serves the first navigation and later reloads after a page failure.
  const std::wstring start = widen(game_address);
  if (Failure failure = add_process_failure_handler(view, start, std::move(give_up)); failure.failed()) {
    return failure;
  }
  if (Failure failure = add_full_screen_handlers(impl.controller.Get(), view, impl.window); failure.failed()) {
    return failure;
  }
  if (config.ipc_bridge) {
    if (Failure failure = add_ipc_bridge(view); failure.failed()) return failure;
  }
  if (Failure failure = add_message_handler(view); failure.failed()) return failure;
  if (Failure failure = add_scheme_handlers(view, impl.environment, config.schemes); failure.failed()) return failure;
  if (HRESULT result = view->Navigate(start.c_str()); FAILED(result)) return {"Navigate", result};
  // Started once the controller exists, since it is handed the controller to keep fitted.
  impl.watch = ParentWatch::start(impl.window, impl.container, impl.controller);
  if (!impl.watch) return {"SetWindowSubclass", HRESULT_FROM_WIN32(GetLastError())};
  return show(impl, config);
}

}  // namespace

WebViewError web_view_error(std::string_view call, HRESULT result) {
  char code[16];
  // Ten characters and the terminator fit in the 16. E_POINTER, for example, gives "0x80004003",
  // placed after the call's name in the message.
  std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(result));
  return {std::string(call) + " failed: " + code + " " + system_message(static_cast<DWORD>(result)), std::string(call),
          static_cast<std::uint32_t>(result)};
}

std::variant<std::unique_ptr<WebViewHost>, WebViewError> create_web_view(HWND window, const WebViewConfig& config,
                                                                        CreateEnvironment create_environment,
                                                                        GiveUp give_up) {
  auto impl = std::make_unique<WebViewHost::Impl>();
  impl->window = window;
  // On failure impl is destroyed on return, which closes the parts made so far; the error holds
  // its own copy of the call's name.
  if (Failure failure = build(*impl, config, create_environment, std::move(give_up)); failure.failed()) {
    return web_view_error(failure.call, failure.result);
  }
  return std::make_unique<WebViewHost>(std::move(impl));
}

BrowserExit close_and_wait(WebViewHost& host, DWORD cap_ms) {
  WebViewHost::Impl& impl = host.impl();
  // The watch has to be made before the close, which lets go of the view it is built from.
  // Afterwards the host holds just the environment, so it can no longer show anything.
  BrowserExitWatch watch(impl.environment, impl.view.Get());
  impl.close();
  return watch.wait(cap_ms);
}

}  // namespace win32
}  // namespace vexa
