// create_web_view as the game calls it: through Microsoft's WebView2Loader.dll,
// shipped beside the executable (MinGW cannot link Microsoft's static loader).

#include <string>

#include "platform/win32/failure_notice.h"
#include "platform/win32/game_end.h"
#include "platform/win32/toolkit.h"

namespace vexa {
namespace {

constexpr wchar_t kLoader[] = L"WebView2Loader.dll";

}  // namespace

std::variant<std::unique_ptr<WebViewHost>, WebViewError> create_web_view(MainWindow& window,
                                                                        const WebViewConfig& config) {
  // Only the executable's own folder is searched, so no other copy is picked up.
  HMODULE loader = LoadLibraryExW(kLoader, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  if (!loader) return win32::web_view_error(win32::kLoadLoaderCall, HRESULT_FROM_WIN32(GetLastError()));
  auto factory = win32::find_function<win32::CreateEnvironment>(loader, win32::kFactoryCall.data());
  if (!factory) return win32::web_view_error(win32::kFindFactoryCall, HRESULT_FROM_WIN32(GetLastError()));
  return win32::create_game_web_view(window, config, factory);
}

}  // namespace vexa
