/*
 * Plays the WebView2 runtime for tests inside the test process. create_environment leads to an
 * Environment, that to a Controller and that to a WebView, and these objects keep what they are
 * told in the one Runtime that runtime() returns, where a test sets up the answers beforehand and
 * reads the results afterwards. Calls are logged by name, and those that go through answer() fail
 * when the test has listed a refusal for them. Creation calls finish later through a queue driven
 * by timers, so the thread must dispatch messages. reset() starts over with an empty queue and a
 * new Runtime.
 */
#include "fake_runtime.h"

#include <shlwapi.h>

#include <cstring>
#include <deque>
#include <functional>

namespace vexa::fake {
namespace {

// Allocated at start-up, so the fakes work before the first reset(). Nothing here locks it or the
// queue, so all calls have to come from one thread.
Runtime* current = new Runtime;

// Completions wait in the thread's message queue, as the runtime's do.
std::deque<std::function<void()>>& queued() {
  // A timer does not know which completion it was set for; it takes the front one. Completions
  // therefore run in the order they were queued, whichever timer fires first.
  static std::deque<std::function<void()>> completions;
  return completions;
}

void CALLBACK run_queued(HWND, UINT, UINT_PTR timer, DWORD) {
  // A Windows timer keeps firing until it is killed, and each one stands for a single completion.
  KillTimer(nullptr, timer);
  // reset() clears the queue but not the timers already set, so a timer can arrive with nothing
  // left to run.
  if (queued().empty()) return;
  // Taken out of the queue before it runs, because a completion may queue another one or pump
  // messages itself, and a nested turn would otherwise run the same entry again.
  auto completion = std::move(queued().front());
  queued().pop_front();
  completion();
}

// Delivers `completion` on a later turn of the message loop, or a quit
// message instead when the test says this call never completes.
void complete_later(std::string_view call, std::function<void()> completion) {
  // The completion is dropped together with the handler reference it holds, and the message loop
  // sees WM_QUIT in its place.
  if (runtime().quit_during == call) {
    PostQuitMessage(0);
    return;
  }
  queued().push_back(std::move(completion));
  // With no window and an id of 0 the system picks a fresh timer id, which run_queued receives and
  // kills. The callback runs only when the loop dispatches the WM_TIMER message, so never inside
  // the call that queued it.
  SetTimer(nullptr, 0, 0, run_queued);
}

HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  // Counts the terminating null as well: "ab" takes 3 characters, 6 bytes with the 2-byte wchar_t
  // of Windows. The memory comes from CoTaskMemAlloc because the caller owns the string and frees
  // it with CoTaskMemFree, as COM getters require.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

// Records `method` and stores `value` in `into`, as a property setter does.
template <class T, class V>
HRESULT store(std::string_view method, T& into, V value) {
  // Getters use this too, with the caller's out parameter as `into`. It logs through record() and
  // not answer(), so a refusal listed for such a method has no effect.
  record(method);
  into = value;
  return S_OK;
}

// Records `method` and hands out a copy of `text`, as a string getter does.
HRESULT hand_out(std::string_view method, const std::wstring& text, LPWSTR* out) {
  record(method);
  return copy_out(text, out);
}

// The getter is passed as a member pointer, so one helper reads each of the string options. It is
// called straight through `options`, which must not be null.
std::wstring read_option(ICoreWebView2EnvironmentOptions* options, HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
  win32::CoTaskString value;
  (options->*get)(value.put());
  return value.get();
}

// Registers an event handler by holding a reference to it in the Runtime, where the test can
// invoke it to raise the event. Each event has one slot, so a second registration replaces the
// first. The token is the length of the call log, which answer() has just extended: if this is the
// third call logged, the token is 3. It is thus never 0, and it differs between registrations
// while the log only grows. A refused registration touches neither slot nor token.
template <class Handler>
HRESULT keep(std::string_view method, Handler* handler, ComPtr<Handler>& into, EventRegistrationToken* token) {
  HRESULT result = answer(method);
  if (FAILED(result)) return result;
  into = handler;
  token->value = static_cast<INT64>(runtime().calls.size());
  return S_OK;
}

class Settings final : public Stub_ICoreWebView2Settings9 {
 public:
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override { return set("put_IsStatusBarEnabled", value); }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
    return set("put_AreDefaultContextMenusEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override { return set("put_IsZoomControlEnabled", value); }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override { return set("put_AreDevToolsEnabled", value); }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override { return set("put_IsScriptEnabled", value); }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) override { return set("put_IsPinchZoomEnabled", value); }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) override {
    return set("put_IsSwipeNavigationEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) override {
    return set("put_IsNonClientRegionSupportEnabled", value);
  }

 private:
  // Values are filed under the setter's name in the Runtime and not in this object, since
  // get_Settings makes a new object on each call. A refused setter leaves no entry, so the map
  // holds only what was accepted.
  static HRESULT set(std::string_view method, BOOL value) {
    HRESULT result = answer(method);
    if (SUCCEEDED(result)) runtime().settings[std::string(method)] = value;
    return result;
  }
};

class WebView final : public Stub_ICoreWebView2_22 {
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** value) override {
    HRESULT result = answer("get_Settings");
    if (FAILED(result)) return result;
    auto settings = make<Settings>();
    if (!runtime().later_settings) {
      // Withholding goes by exact IID, so each interface is named. These three bring pinch zoom,
      // swipe navigation and non-client regions, and without them a caller has to manage with the
      // older settings.
      for (const IID* iid : {&IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6, &IID_ICoreWebView2Settings9}) {
        settings->withhold(*iid);
      }
    }
    *value = settings.Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return keep("add_WindowCloseRequested", handler, runtime().on_close, token);
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return keep("add_NewWindowRequested", handler, runtime().on_new_window, token);
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                 EventRegistrationToken* token) override {
    return keep("add_DownloadStarting", handler, runtime().on_download, token);
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return keep("add_WebMessageReceived", handler, runtime().on_message, token);
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return keep("add_WebResourceRequested", handler, runtime().on_resource, token);
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
    // Uses record() because a planned refusal is not returned from this call. The call itself
    // succeeds, and the failure reaches the handler later as its result.
    record("AddScriptToExecuteOnDocumentCreated");
    runtime().script = script;
    // The caller may let go of its handler as soon as this call returns, so the captured ComPtr
    // keeps it alive until the completion has run.
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler(done);
    auto it = runtime().refusals.find("AddScriptToExecuteOnDocumentCreated");
    HRESULT result = it == runtime().refusals.end() ? S_OK : it->second;
    complete_later("AddScriptToExecuteOnDocumentCreated", [handler, result] { handler->Invoke(result, L"script-id"); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    return keep("add_ProcessFailed", handler, runtime().on_process_failed, token);
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override {
    HRESULT result = answer("get_BrowserProcessId");
    if (SUCCEEDED(result)) *value = runtime().browser_process_id;
    return result;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    HRESULT result = answer("AddWebResourceRequestedFilter");
    // The empty last field marks a filter added without source kinds, which tells it apart from
    // one added through the newer method below.
    if (SUCCEEDED(result)) runtime().filters.push_back({uri, context, std::nullopt});
    return result;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
    HRESULT result = answer("AddWebResourceRequestedFilterWithRequestSourceKinds");
    if (SUCCEEDED(result)) runtime().filters.push_back({uri, context, kinds});
    return result;
  }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler, EventRegistrationToken* token) override {
    return keep("add_ContainsFullScreenElementChanged", handler, runtime().on_full_screen_element, token);
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override {
    // Nothing in the fake changes this flag by itself. A test sets it and then invokes
    // on_full_screen_element, in that order, if the handler is to read the new state.
    return store("get_ContainsFullScreenElement", *value, runtime().contains_full_screen_element);
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    HRESULT result = answer("Navigate");
    // get_Source answers from `source`, so a successful navigation shows there at once, while a
    // refused one leaves the earlier address in both fields.
    if (SUCCEEDED(result)) runtime().navigated = runtime().source = uri;
    return result;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    HRESULT result = answer("get_Source");
    return FAILED(result) ? result : copy_out(runtime().source, value);
  }
};

// The browser process ends after the controller's Close, as it does once its
// last web view is gone: the event comes on a later turn of the message loop.
void end_browser_process() {
  if (!runtime().browser_exits_on_close) return;
  // The handle is one the test has put there. That process is ended right away, while the event
  // only comes on a later turn, so a handler finds the process already told to end.
  if (runtime().browser_process) TerminateProcess(runtime().browser_process, 0);
  if (!runtime().on_browser_exit) return;
  complete_later("BrowserProcessExited", [] {
    // Logged on delivery, so the log shows where the event fell among the other calls. The handler
    // gets null for its event arguments and can rely on the sender only.
    record("BrowserProcessExited");
    runtime().on_browser_exit->Invoke(runtime().environment.Get(), nullptr);
  });
}

class Controller final : public Stub_ICoreWebView2Controller4 {
 public:
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) override {
    HRESULT result = answer("get_CoreWebView2");
    if (FAILED(result)) return result;
    // The view is made once and kept in the Runtime, so later calls hand out the same object, each
    // with a reference of its own. view4 and view22 are read only at that first call; changing
    // them afterwards has no effect until a reset.
    if (!runtime().view) {
      auto view = make<WebView>();
      if (!runtime().view4) view->withhold(IID_ICoreWebView2_4);
      if (!runtime().view22) view->withhold(IID_ICoreWebView2_22);
      runtime().view = view;
    }
    return runtime().view.CopyTo(value);
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    HRESULT result = answer("put_IsVisible");
    if (SUCCEEDED(result)) runtime().visible = value;
    return result;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    HRESULT result = answer("put_Bounds");
    if (SUCCEEDED(result)) runtime().bounds = value;
    return result;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    // Any other reason is logged under a name of its own, so a test that looks for "MoveFocus"
    // finds only the programmatic kind. A refusal listed for "MoveFocus" likewise does not reach
    // the others.
    return reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC ? answer("MoveFocus") : answer("MoveFocus(other)");
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    return answer("NotifyParentWindowPositionChanged");
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
    HRESULT result = answer("put_AllowExternalDrop");
    if (SUCCEEDED(result)) runtime().external_drop = value;
    return result;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    HRESULT result = answer("Close");
    if (HWND container = runtime().controller_window) {
      // The controller's parent may be a child window, so the visibility is taken from its
      // top-level ancestor. It is read before the browser process is ended, and skipped when no
      // controller was ever asked for.
      runtime().window_shown_at_close = IsWindowVisible(GetAncestor(container, GA_ROOT)) != FALSE;
    }
    end_browser_process();
    return result;
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
    return keep("add_AcceleratorKeyPressed", handler, runtime().on_accelerator_key, token);
  }
};

class ControllerOptions final : public Stub_ICoreWebView2ControllerOptions {
 public:
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
    HRESULT result = answer("put_IsInPrivateModeEnabled");
    // Goes straight to the Runtime instead of this options object, which is why
    // CreateCoreWebView2ControllerWithOptions can ignore the options it is given.
    if (SUCCEEDED(result)) runtime().in_private = value;
    return result;
  }
};

class Environment final : public Stub_ICoreWebView2Environment10 {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    return create("CreateCoreWebView2Controller", parent, done);
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** value) override {
    HRESULT result = answer("CreateCoreWebView2ControllerOptions");
    if (SUCCEEDED(result)) *value = make<ControllerOptions>().Detach();
    return result;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, ICoreWebView2ControllerOptions*,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
    return create("CreateCoreWebView2ControllerWithOptions", parent, done);
  }
  HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return keep("add_BrowserProcessExited", handler, runtime().on_browser_exit, token);
  }
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken) override {
    record("remove_BrowserProcessExited");
    // The token is not compared, as there is just one slot for this event. Emptying it releases
    // the handler, and a later Close then sends no exit event.
    runtime().on_browser_exit.Reset();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** value) override {
    HRESULT result = answer("CreateWebResourceResponse");
    if (FAILED(result)) return result;
    auto response = make<Response>();
    response->status = status;
    response->reason = reason;
    response->headers = headers;
    if (content) {
      std::string body;
      // Reads the stream to its end now, so the body can be compared after the stream is gone. A
      // body of 5000 bytes comes as 4096, then 904, then 0, which ends the loop, as a failed read
      // does. Without a stream the body is left as it was.
      char chunk[4096];
      ULONG got = 0;
      while (SUCCEEDED(content->Read(chunk, sizeof(chunk), &got)) && got > 0) body.append(chunk, got);
      response->body = body;
    }
    *value = response.Detach();
    return S_OK;
  }

 private:
  // Shared by both ways to make a controller; the log and the refusals tell them apart by `call`.
  // The result is settled here, at the time of the call, but the controller is made only on
  // delivery, so controller4 is read then. On a refusal the handler gets the error code and a null
  // controller.
  static HRESULT create(std::string_view call, HWND parent,
                        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
    record(call);
    runtime().controller_window = parent;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler(done);
    auto it = runtime().refusals.find(call);
    HRESULT result = it == runtime().refusals.end() ? S_OK : it->second;
    complete_later(call, [handler, result] {
      ComPtr<ICoreWebView2Controller> controller;
      if (SUCCEEDED(result)) {
        auto made = make<Controller>();
        if (!runtime().controller4) made->withhold(IID_ICoreWebView2Controller4);
        controller = made;
      }
      handler->Invoke(result, controller.Get());
    });
    return S_OK;
  }
};

// Walks its own copy of the headers and starts on the first one, without a MoveNext before it.
// With two headers, the first MoveNext reports TRUE and the second FALSE. GetCurrentHeader indexes
// without a check, so it may be called only while get_HasCurrentHeader gives TRUE.
class HeaderIterator final : public Stub_ICoreWebView2HttpHeadersCollectionIterator {
 public:
  explicit HeaderIterator(std::vector<std::pair<std::wstring, std::wstring>> headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* value) override {
    *value = at_ < headers_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    copy_out(headers_[at_].first, name);
    return copy_out(headers_[at_].second, value);
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* more) override {
    ++at_;
    *more = at_ < headers_.size();
    return S_OK;
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> headers_;
  std::size_t at_ = 0;
};

class RequestHeaders final : public Stub_ICoreWebView2HttpRequestHeaders {
 public:
  explicit RequestHeaders(std::vector<std::pair<std::wstring, std::wstring>> headers) : headers_(std::move(headers)) {}
  // Each call makes a new iterator over a copy of the list, so a second walk begins at the first
  // header again and does not disturb one under way.
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override {
    *value = make<HeaderIterator>(headers_).Detach();
    return S_OK;
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> headers_;
};

class Deferral final : public Stub_ICoreWebView2Deferral {
 public:
  explicit Deferral(bool& completed) : completed_(completed) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    record("Complete");
    completed_ = true;
    return S_OK;
  }

 private:
  // Refers to the `completed` flag of the ResourceArgs that made this deferral, which put_Response
  // reads to tell a late response. Those arguments must therefore outlive any call to Complete.
  bool& completed_;
};

}  // namespace

Runtime& runtime() { return *current; }

void reset() {
  // Goes first, since queued completions belong to the old test: they hold its handlers and would
  // otherwise run against the new Runtime.
  queued().clear();
  // The new Runtime is in place before the old one is destroyed, so a handler released by that
  // destruction still finds a valid object through runtime(). References obtained from runtime()
  // earlier are dangling after this.
  delete std::exchange(current, new Runtime);
}

void record(std::string_view method) { runtime().calls.emplace_back(method); }

// Logs the call first, so a refused call shows in the log too. The refusal is found by the exact
// method name; a name that is not listed succeeds.
HRESULT answer(std::string_view method) {
  record(method);
  auto it = runtime().refusals.find(method);
  return it == runtime().refusals.end() ? S_OK : it->second;
}

HRESULT STDAPICALLTYPE create_environment(PCWSTR browser_folder, PCWSTR user_data_folder,
                                          ICoreWebView2EnvironmentOptions* options,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  constexpr std::string_view kCall = "CreateCoreWebView2EnvironmentWithOptions";
  record(kCall);
  // A null folder leaves the field untouched, so it keeps the value it had before the call.
  if (browser_folder) runtime().browser_folder = browser_folder;
  if (user_data_folder) runtime().user_data_folder = user_data_folder;
  // The options are read before the call returns, since the caller is free to release them
  // afterwards.
  runtime().browser_arguments = read_option(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
  runtime().language = read_option(options, &ICoreWebView2EnvironmentOptions::get_Language);
  runtime().target_version = read_option(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler(done);
  auto it = runtime().refusals.find(kCall);
  HRESULT result = it == runtime().refusals.end() ? S_OK : it->second;
  complete_later(kCall, [handler, result] {
    ComPtr<ICoreWebView2Environment> environment;
    if (SUCCEEDED(result)) {
      auto made = make<Environment>();
      if (!runtime().environment10) made->withhold(IID_ICoreWebView2Environment10);
      // A runtime without version 5 has none of the later versions either, so the whole range from
      // 5 to 10 is withheld. With only environment10 off, the versions below 10 remain available.
      if (!runtime().environment5) {
        for (const IID* iid : {&IID_ICoreWebView2Environment5, &IID_ICoreWebView2Environment6,
                               &IID_ICoreWebView2Environment7, &IID_ICoreWebView2Environment8,
                               &IID_ICoreWebView2Environment9, &IID_ICoreWebView2Environment10}) {
          made->withhold(*iid);
        }
      }
      environment = made;
      // Kept so that end_browser_process can pass it as the sender of the exit event. A refused
      // creation does not get here and hands the handler a null environment.
      runtime().environment = made;
    }
    handler->Invoke(result, environment.Get());
  });
  return S_OK;
}

HRESULT NewWindowArgs::put_Handled(BOOL value) { return store("put_Handled", handled, value); }

// Logged as plain "get_Uri", the same as Request::get_Uri, so the log alone does not tell the two
// apart.
HRESULT DownloadOperation::get_Uri(LPWSTR* value) { return hand_out("get_Uri", uri_, value); }

HRESULT DownloadArgs::get_DownloadOperation(ICoreWebView2DownloadOperation** value) {
  record("get_DownloadOperation");
  *value = make<DownloadOperation>(uri_).Detach();
  return S_OK;
}

HRESULT DownloadArgs::get_ResultFilePath(LPWSTR* value) { return hand_out("get_ResultFilePath", path, value); }

// Overwrites the path that get_ResultFilePath hands out, so a later read gives the new path.
HRESULT DownloadArgs::put_ResultFilePath(LPCWSTR value) { return store("put_ResultFilePath", path, value); }

HRESULT DownloadArgs::put_Handled(BOOL value) { return store("put_Handled", handled, value); }

HRESULT DownloadArgs::put_Cancel(BOOL value) { return store("put_Cancel", cancelled, value); }

HRESULT KeyArgs::get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* value) {
  return store("get_KeyEventKind", *value, kind_);
}

HRESULT KeyArgs::get_VirtualKey(UINT* value) { return store("get_VirtualKey", *value, key_); }

HRESULT KeyArgs::get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* value) {
  return store("get_PhysicalKeyStatus", *value, status_);
}

HRESULT KeyArgs::put_Handled(BOOL value) { return store("put_Handled", handled, value); }

HRESULT Request::get_Uri(LPWSTR* value) { return hand_out("get_Uri", uri_, value); }

HRESULT Request::get_Method(LPWSTR* value) { return hand_out("get_Method", method_, value); }

HRESULT Request::get_Content(IStream** value) {
  // A request without a body gives a null stream and still S_OK, so the caller has to test the
  // pointer as well as the result. With a body, each call makes a new stream that holds a copy of
  // the bytes and starts at the first one.
  record("get_Content");
  *value = body_ ? SHCreateMemStream(reinterpret_cast<const BYTE*>(body_->data()), static_cast<UINT>(body_->size()))
                 : nullptr;
  return S_OK;
}

HRESULT Request::get_Headers(ICoreWebView2HttpRequestHeaders** value) {
  record("get_Headers");
  *value = make<RequestHeaders>(headers_).Detach();
  return S_OK;
}

HRESULT ResourceArgs::get_Request(ICoreWebView2WebResourceRequest** value) {
  record("get_Request");
  return request_.CopyTo(value);
}

// As in the runtime, a response set after the deferral's completion is too
// late: the request has been answered without it.
HRESULT ResourceArgs::put_Response(ICoreWebView2WebResourceResponse* value) {
  if (completed) {
    // The late attempt gets its own entry in the log, and `response` keeps whatever was set
    // before.
    record("put_Response (after Complete)");
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  return store("put_Response", response, value);
}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) {
  record("get_ProcessFailedKind");
  *value = kind_;
  return S_OK;
}

HRESULT ResourceArgs::GetDeferral(ICoreWebView2Deferral** value) {
  record("GetDeferral");
  // Stays true once set, so together with `completed` it lets a test distinguish a request
  // answered at once, one still waiting and one finished later.
  deferred = true;
  *value = make<Deferral>(completed).Detach();
  return S_OK;
}

}  // namespace vexa::fake
