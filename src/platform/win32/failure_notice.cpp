/*
 * Turns a failure into a message box. A failed start goes from tell_player through
 * start_failure_notice, which picks between the download offer and the failing call with its
 * system message; a running game's end uses closing_notice. Both kinds of notice are shown by
 * show_notice, which blocks until the box is answered. With an owner, it sets centre_over and a
 * thread hook before opening the box, and the hook moves the box as it is activated.
 */
#include "platform/win32/failure_notice.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>

#include "platform/web_view.h"
#include "platform/win32/release.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/utf.h"

namespace vexa {
namespace win32 {
namespace {

constexpr wchar_t kTitle[] = L"Vexa Zuzorev";
constexpr HRESULT kNoRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

constexpr wchar_t kRuntimeMissing[] =
    L"Vexa Zuzorev needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.\n\n"
    L"Download Microsoft's installer for it now? Your browser opens the download; once the runtime is installed, "
    L"start the game again.";

// The box's owner while the box is being created; the hook runs on the same thread.
thread_local HWND centre_over = nullptr;

// A message box sits in the middle of its owner's monitor; this one is moved
// over the middle of its owner, kept inside that monitor's work area.
LRESULT CALLBACK centre_box(int code, WPARAM wparam, LPARAM lparam) {
  // At activation the box already has its final size, so it can be measured here; wparam carries
  // its handle.
  if (code == HCBT_ACTIVATE && centre_over) {
    const HWND box = reinterpret_cast<HWND>(wparam);
    RECT owner{};
    RECT rect{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetWindowRect(centre_over, &owner) && GetWindowRect(box, &rect) &&
        GetMonitorInfoW(MonitorFromWindow(centre_over, MONITOR_DEFAULTTONEAREST), &monitor)) {
      const LONG width = rect.right - rect.left;
      const LONG height = rect.bottom - rect.top;
      const RECT& work = monitor.rcWork;
      // An owner from 100 to 900 and a box 400 wide give (1000 - 400) / 2 = 300. The outer max
      // wins when the box is larger than the work area, so its left and top edges stay visible.
      const LONG left = std::max(work.left, std::min((owner.left + owner.right - width) / 2, work.right - width));
      const LONG top = std::max(work.top, std::min((owner.top + owner.bottom - height) / 2, work.bottom - height));
      SetWindowPos(box, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Cleared after the first activation, so a later one does not move the box back after the
    // player has dragged it.
    centre_over = nullptr;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

BOOL CALLBACK find_game_window(HWND window, LPARAM found) {
  wchar_t name[std::size(kMainWindowClass) + 1] = {};
  // The buffer has room for one character more than the class name, so a longer name that merely
  // starts the same is not cut down to a match.
  if (GetClassNameW(window, name, static_cast<int>(std::size(name))) && std::wcscmp(name, kMainWindowClass) == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    // FALSE stops the enumeration at the first match, so EnumThreadWindows' own result says
    // nothing and game_window ignores it.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool runtime_missing(std::string_view call, HRESULT result) noexcept {
  // The first two calls count whatever their result; the factory can fail for other reasons, so it
  // counts only with kNoRuntime.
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

HWND game_window() noexcept {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), find_game_window, reinterpret_cast<LPARAM>(&found));
  return found;
}

void show_notice(const Notice& notice, HWND owner) {
  // Owned, the box keeps its owner disabled and in view behind it; without
  // one it is task-modal, in front of whatever else is open.
  const UINT modality = owner ? MB_APPLMODAL : MB_TASKMODAL | MB_TOPMOST;
  const UINT style = modality | MB_SETFOREGROUND |
                     (notice.offer_runtime_download ? MB_YESNO | MB_ICONWARNING : MB_OK | MB_ICONERROR);
  HHOOK hook = nullptr;
  if (owner) {
    centre_over = owner;
    // Limited to this thread, which is also what makes the thread_local owner visible to the hook.
    // If it cannot be installed, the box still opens at its default place.
    hook = SetWindowsHookExW(WH_CBT, centre_box, nullptr, GetCurrentThreadId());
  }
  const int answer = MessageBoxW(owner, notice.text.c_str(), kTitle, style);
  if (hook) UnhookWindowsHookEx(hook);
  // Also covers a box that was never activated, or a hook that was not installed.
  centre_over = nullptr;
  // Only the Yes/No style can answer IDYES, so an error notice never opens the download.
  if (answer == IDYES) ShellExecuteW(owner, L"open", kRuntimeBootstrapper, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace win32

void tell_player(const WebViewError& error) {
  win32::show_notice(win32::start_failure_notice(error.call, static_cast<HRESULT>(error.code)), win32::game_window());
}

}  // namespace vexa
