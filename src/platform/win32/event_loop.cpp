#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/win32/failure_notice.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/utf.h"
#include "platform/win32/windows_version.h"

namespace vexa {
namespace win32 {
namespace {

// Dynamic initialisation runs on the thread that starts the process.
const DWORD kMainThread = GetCurrentThreadId();

// uxtheme's unnamed export that lets window frames and menus follow the
// system's dark mode (SetPreferredAppMode; AllowDarkModeForApp on builds
// before 1903). 1 means "allow dark" for both.
constexpr WORD kPreferredAppModeOrdinal = 135;
constexpr int kAllowDark = 1;

void allow_dark_mode() {
  // An older uxtheme may export another function under the same ordinal.
  if (!has_dark_mode_export(windows_build())) return;
  using SetMode = int(WINAPI*)(int);
  HMODULE uxtheme = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  auto set = find_function<SetMode>(uxtheme, MAKEINTRESOURCEA(kPreferredAppModeOrdinal));
  if (set) set(kAllowDark);
}

}  // namespace

std::string system_message(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text ? text : L"", length);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return message.empty() ? "unknown error" : narrow(message);
}

void fail_fast(std::string_view step, DWORD error) {
  std::fprintf(stderr, "vexa-zuzorev: fatal: %.*s failed: 0x%08lX %s\n", static_cast<int>(step.size()), step.data(),
               static_cast<unsigned long>(error), system_message(error).c_str());
  std::fflush(stderr);
  // __fastfail, which MinGW's headers leave out: interrupt 0x29 with the code
  // in ECX ends the process with STATUS_STACK_BUFFER_OVERRUN, no handler runs.
  __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_STACK_BUFFER_OVERRUN));
  __builtin_unreachable();
}

}  // namespace win32

EventLoop::EventLoop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EventLoop::~EventLoop() = default;

std::unique_ptr<EventLoop> EventLoop::create(std::string_view, std::string_view application_id) {
  if (GetCurrentThreadId() != win32::kMainThread) {
    win32::fail_fast("creating the event loop on the main thread", ERROR_INVALID_THREAD_ID);
  }
  auto impl = std::make_unique<Impl>();
  if (!application_id.empty()) {
    const std::wstring id = win32::widen(application_id);
    win32::claim_instance(id);
    impl->present_message = win32::present_request(id);
  }
  // DPI awareness is declared by the executable's manifest, before any code runs.
  win32::allow_dark_mode();
  return std::unique_ptr<EventLoop>(new EventLoop(std::move(impl)));
}

void EventLoop::Impl::finish() {
  if (std::exchange(finishing_, true)) return;
  if (hide_window) hide_window();
  if (close_web_view) close_web_view();
  if (running) events.end();
  std::fflush(nullptr);
  ExitProcess(0);
}

void EventLoop::Impl::give_up(const win32::GiveUpReason& reason, HWND owner) {
  if (std::exchange(finishing_, true)) return;
  std::fprintf(stderr, "Error: %s\n", reason.what.c_str());
  std::fflush(stderr);
  // What the page stored is on disk before the player is asked anything; the
  // window, painted where the web view was, stays behind the notice.
  if (reason.browser_running && close_web_view) close_web_view();
  win32::show_notice(win32::closing_notice(reason.what), owner);
  if (hide_window) hide_window();
  std::fflush(nullptr);
  ExitProcess(1);
}

void EventLoop::run(EventHandler handler) {
  impl_->running = true;
  impl_->events.start(std::move(handler));
  MSG message;
  // A quit message ends the loop as an Exit would: nothing else posts one.
  while (!impl_->events.exiting() && GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  impl_->finish();
  __builtin_unreachable();  // the first call of finish() never returns
}

}  // namespace vexa
