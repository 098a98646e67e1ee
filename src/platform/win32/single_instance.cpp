#include "platform/win32/single_instance.h"

#include <string>

#include "platform/win32/toolkit.h"

namespace vexa::win32 {
namespace {

// How long a later launch waits for the mutex between asks, and for a window's answer.
constexpr DWORD kRetryMs = 100;
constexpr UINT kAnswerMs = 1000;

// kPresented or kClosing from the game's window, or 0 when no window answers (none yet, or gone).
LRESULT ask_running_game(UINT request) {
  // The game brings its window forward itself; this launch, which the user just started, may let it.
  AllowSetForegroundWindow(ASFW_ANY);
  for (HWND window = FindWindowExW(nullptr, nullptr, kMainWindowClass, nullptr); window;
       window = FindWindowExW(nullptr, window, kMainWindowClass, nullptr)) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, request, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &answer)) continue;
    if (answer == static_cast<DWORD_PTR>(kPresented) || answer == static_cast<DWORD_PTR>(kClosing)) {
      return static_cast<LRESULT>(answer);
    }
  }
  return 0;
}

}  // namespace

UINT present_request(std::wstring_view application_id) {
  const std::wstring name = std::wstring(application_id) + L".present";
  return RegisterWindowMessageW(name.c_str());
}

void claim_instance(std::wstring_view application_id) {
  const std::wstring name = L"Local\\" + std::wstring(application_id);
  // Never closed: the system releases it when the process ends, after its exit steps.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  if (!mutex) fail_fast("CreateMutexW", GetLastError());
  if (GetLastError() != ERROR_ALREADY_EXISTS) return;
  const UINT request = present_request(application_id);
  for (;;) {
    if (ask_running_game(request) == kPresented) ExitProcess(0);
    const DWORD wait = WaitForSingleObject(mutex, kRetryMs);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return;
    if (wait == WAIT_FAILED) fail_fast("WaitForSingleObject", GetLastError());
  }
}

LRESULT answer_present(HWND window, bool closing) {
  if (closing) return kClosing;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  return kPresented;
}

}  // namespace vexa::win32
