#pragma once

// A fake WebView2 runtime: the environment, controller, web view, settings,
// event arguments and deferral that the host talks to, recording every call.
// Methods the host never calls come from the generated stubs (E_NOTIMPL).

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/com.h"
#include "webview2_stubs.h"

namespace vexa::fake {

using win32::ComPtr;

// What a test sets up before creation and reads afterwards.
struct Runtime {
  // Set up: a method named here answers its HRESULT instead of S_OK (an
  // asynchronous one through its completion handler).
  std::map<std::string, HRESULT, std::less<>> refusals;
  // The asynchronous call whose completion never comes: a quit message does.
  std::string quit_during;
  bool environment10 = true;   // ICoreWebView2Environment10 offered
  bool view4 = true;           // ICoreWebView2_4 offered
  bool view22 = true;          // ICoreWebView2_22 offered
  bool later_settings = true;  // settings versions 5, 6 and 9 offered
  bool environment5 = true;    // ICoreWebView2Environment5 to 10 offered (BrowserProcessExited)
  bool controller4 = true;     // ICoreWebView2Controller4 offered (AllowExternalDrop)
  // The browser process: what get_BrowserProcessId names (0: none), and
  // whether it ends once the controller is closed (BrowserProcessExited is
  // raised and `browser_process` is terminated).
  DWORD browser_process_id = 0;
  HANDLE browser_process = nullptr;
  bool browser_exits_on_close = true;

  // Observed.
  std::vector<std::string> calls;
  std::optional<std::wstring> browser_folder, user_data_folder;  // nullopt: none given
  std::wstring browser_arguments, language, target_version;
  std::optional<BOOL> in_private;
  HWND controller_window = nullptr;
  std::map<std::string, BOOL, std::less<>> settings;
  std::wstring script;
  std::wstring navigated;
  // What get_Source answers: the page the view shows (Navigate sets it, as the page's commit would).
  std::wstring source;
  struct Filter {
    std::wstring uri;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kinds;  // only through ICoreWebView2_22
  };
  std::vector<Filter> filters;
  std::optional<RECT> bounds;
  std::optional<BOOL> visible;
  std::optional<BOOL> external_drop;
  std::optional<bool> window_shown_at_close;  // the main window's visibility when Close came

  // The handlers the host registered, and the view to invoke them with.
  ComPtr<ICoreWebView2> view;
  ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> on_close;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> on_new_window;
  ComPtr<ICoreWebView2DownloadStartingEventHandler> on_download;
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> on_message;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> on_resource;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> on_process_failed;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2BrowserProcessExitedEventHandler> on_browser_exit;
  ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> on_accelerator_key;
  ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler> on_full_screen_element;
  // What the view answers to get_ContainsFullScreenElement.
  BOOL contains_full_screen_element = FALSE;
};

// The one runtime the fakes work against.
Runtime& runtime();

// Forgets everything: a fresh runtime with every interface offered.
void reset();

// Records `method` and answers its refusal, or S_OK.
HRESULT answer(std::string_view method);

// The fake's CreateCoreWebView2EnvironmentWithOptions: reads the options and
// completes through the thread's message loop, as the runtime does.
HRESULT STDAPICALLTYPE create_environment(PCWSTR browser_folder, PCWSTR user_data_folder,
                                          ICoreWebView2EnvironmentOptions* options,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);

// Arguments of NewWindowRequested.
class NewWindowArgs final : public Stub_ICoreWebView2NewWindowRequestedEventArgs {
 public:
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override;
  std::optional<BOOL> handled;
};

// The download a DownloadStarting event is about, at its own address.
class DownloadOperation final : public Stub_ICoreWebView2DownloadOperation {
 public:
  explicit DownloadOperation(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override;

 private:
  std::wstring uri_;
};

// The update gate's installer, the download the game's page starts.
inline constexpr wchar_t kInstaller[] = L"https://downloads.vexa-zuzorev.example/VexaZuzorev-9.0.0-setup.exe";

// Arguments of DownloadStarting with the runtime's proposed path, for a download at `uri`.
class DownloadArgs final : public Stub_ICoreWebView2DownloadStartingEventArgs {
 public:
  explicit DownloadArgs(std::wstring proposed, std::wstring uri = kInstaller)
      : path(std::move(proposed)), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** value) override;
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override;
  std::wstring path;
  std::optional<BOOL> handled;
  std::optional<BOOL> cancelled;

 private:
  std::wstring uri_;
};

// Arguments of ProcessFailed.
class ProcessFailedArgs final : public Stub_ICoreWebView2ProcessFailedEventArgs {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override;

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// Arguments of AcceleratorKeyPressed: a key as the runtime reports it.
class KeyArgs final : public Stub_ICoreWebView2AcceleratorKeyPressedEventArgs {
 public:
  KeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, bool alt, bool repeat) : kind_(kind), key_(key) {
    status_.IsMenuKeyDown = alt;
    status_.WasKeyDown = repeat;
  }
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* value) override;
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* value) override;
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* value) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override;
  std::optional<BOOL> handled;

 private:
  COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT key_;
  COREWEBVIEW2_PHYSICAL_KEY_STATUS status_{};
};

// A resource request as the runtime reports it.
class Request final : public Stub_ICoreWebView2WebResourceRequest {
 public:
  Request(std::wstring uri, std::wstring method, std::vector<std::pair<std::wstring, std::wstring>> headers,
          std::optional<std::string> body)
      : uri_(std::move(uri)), method_(std::move(method)), headers_(std::move(headers)), body_(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_Content(IStream** value) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** value) override;

 private:
  std::wstring uri_, method_;
  std::vector<std::pair<std::wstring, std::wstring>> headers_;
  std::optional<std::string> body_;
};

// A response made by the fake environment's CreateWebResourceResponse.
class Response final : public Stub_ICoreWebView2WebResourceResponse {
 public:
  int status = 0;
  std::wstring reason, headers;
  std::optional<std::string> body;  // nullopt when no stream was given
};

// Arguments of WebResourceRequested, with the deferral's state.
class ResourceArgs final : public Stub_ICoreWebView2WebResourceRequestedEventArgs {
 public:
  explicit ResourceArgs(ComPtr<ICoreWebView2WebResourceRequest> request) : request_(std::move(request)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** value) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** value) override;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  bool deferred = false;
  bool completed = false;

 private:
  ComPtr<ICoreWebView2WebResourceRequest> request_;
};

// A fresh fake object of class T, owned by the returned pointer.
template <class T, class... Args>
ComPtr<T> make(Args&&... args) {
  ComPtr<T> object;
  object.Attach(new T(std::forward<Args>(args)...));
  return object;
}

}  // namespace vexa::fake
