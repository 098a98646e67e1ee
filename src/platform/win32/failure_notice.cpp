#include "platform/win32/failure_notice.h"

#include <shellapi.h>

#include <cstdio>

#include "platform/web_view.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/utf.h"

namespace vexa {
namespace win32 {
namespace {

constexpr wchar_t kTitle[] = L"Vexa Zuzorev";
constexpr HRESULT kNoRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

constexpr wchar_t kRuntimeMissing[] =
    L"Vexa Zuzorev needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.\n\n"
    L"Open Microsoft's download page for it in your browser now? Once the runtime is installed, start the game "
    L"again.";

}  // namespace

bool runtime_missing(std::string_view call, HRESULT result) noexcept {
  return call == kLoadLoaderCall || call == kFindFactoryCall || (call == kFactoryCall && result == kNoRuntime);
}

Notice start_failure_notice(std::string_view call, HRESULT result) {
  if (runtime_missing(call, result)) return {kRuntimeMissing, true};
  wchar_t code[16];
  std::swprintf(code, std::size(code), L"0x%08lX", static_cast<unsigned long>(result));
  return {L"Vexa Zuzorev could not start.\n\n" + widen(call) + L" failed: " +
              widen(system_message(static_cast<DWORD>(result))) + L" (" + code + L")",
          false};
}

Notice closing_notice(std::string_view what) {
  return {L"Vexa Zuzorev has to close: " + widen(what) +
              L".\n\nYour progress up to the last change is kept. Start the game again to go on.",
          false};
}

void show_notice(const Notice& notice) {
  // Task-modal and in front: the main window, if any, stays disabled behind it.
  const UINT style = MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST |
                     (notice.offer_runtime_download ? MB_YESNO | MB_ICONWARNING : MB_OK | MB_ICONERROR);
  if (MessageBoxW(nullptr, notice.text.c_str(), kTitle, style) == IDYES) {
    ShellExecuteW(nullptr, L"open", kRuntimeDownloadPage, nullptr, nullptr, SW_SHOWNORMAL);
  }
}

void end_with_failure(std::string_view description, const Notice& notice) {
  std::fprintf(stderr, "Error: %.*s\n", static_cast<int>(description.size()), description.data());
  std::fflush(stderr);
  show_notice(notice);
  ExitProcess(1);
}

}  // namespace win32

void tell_player(const WebViewError& error) {
  win32::show_notice(win32::start_failure_notice(error.call, static_cast<HRESULT>(error.code)));
}

}  // namespace vexa
