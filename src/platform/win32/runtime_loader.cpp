// create_web_view as the game calls it: through Microsoft's WebView2Loader.dll,
// shipped beside the executable (MinGW cannot link Microsoft's static loader).

#include <string>

#include "platform/win32/toolkit.h"
#include "platform/win32/web_view_host.h"

namespace vexa {
namespace {

constexpr wchar_t kLoader[] = L"WebView2Loader.dll";
constexpr char kFactory[] = "CreateCoreWebView2EnvironmentWithOptions";

}  // namespace

std::variant<std::unique_ptr<WebViewHost>, WebViewError> create_web_view(MainWindow& window,
                                                                        const WebViewConfig& config) {
  // Only the executable's own folder is searched, so no other copy is picked up.
  HMODULE loader = LoadLibraryExW(kLoader, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  if (!loader) return WebViewError{win32::describe_failure("loading WebView2Loader.dll", HRESULT_FROM_WIN32(GetLastError()))};
  auto factory = win32::find_function<win32::CreateEnvironment>(loader, kFactory);
  if (!factory) return WebViewError{win32::describe_failure(kFactory, HRESULT_FROM_WIN32(GetLastError()))};
  return win32::create_web_view(window.impl().window, config, factory);
}

}  // namespace vexa
