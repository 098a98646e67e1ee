// instance_probe PROGRAM: one game at a time. Under Wine, with no WebView2
// runtime, each copy of PROGRAM that starts as the game shows its main window
// and then its notice box, and waits there for the player, which keeps it
// running. The probe checks, printing one line per failure and exiting 1 on
// any: a second launch brings the minimised first window back and exits 0
// without a window; a launch made while the game closes starts its window
// only once the game has gone (the probe plays the closing copy); of two
// launches at once, one shows a window and the other exits 0.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kClass[] = L"Window Class";
constexpr wchar_t kTitle[] = L"Vexa Zuzorev";
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr DWORD kPollMs = 20;
constexpr ULONGLONG kPatienceMs = 60000;
// The game's instance mutex and the message that asks for its window, and its "closing" answer.
constexpr wchar_t kMutex[] = L"Local\\io.github.vexazuzorev.vexazuzorev";
constexpr wchar_t kPresentRequest[] = L"io.github.vexazuzorev.vexazuzorev.present";
constexpr LRESULT kClosing = 0x7E52;
// How long the probe's game takes to close.
constexpr ULONGLONG kClosingMs = 2000;

int failures = 0;

void check(bool ok, const char* what) {
  if (ok) return;
  std::printf("FAILED: %s\n", what);
  ++failures;
}

PROCESS_INFORMATION launch(const wchar_t* program) {
  std::wstring command = L"\"" + std::wstring(program) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("FAILED: CreateProcessW: %lu\n", GetLastError());
    std::exit(1);
  }
  return process;
}

// A visible top-level window of `process` with this class and title, or nullptr.
HWND find_window(DWORD process, const wchar_t* window_class, const wchar_t* title) {
  for (HWND window = FindWindowExW(nullptr, nullptr, window_class, title); window;
       window = FindWindowExW(nullptr, window, window_class, title)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process && IsWindowVisible(window)) return window;
  }
  return nullptr;
}

bool ended(const PROCESS_INFORMATION& process) { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }

DWORD exit_code(const PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, static_cast<DWORD>(kPatienceMs));
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &code);
  return code;
}

// Waits for `found` to give something other than nullptr, up to the probe's patience.
template <class F>
HWND wait_for(F found) {
  const ULONGLONG until = GetTickCount64() + kPatienceMs;
  while (GetTickCount64() < until) {
    if (HWND window = found()) return window;
    Sleep(kPollMs);
  }
  return nullptr;
}

HWND main_window(const PROCESS_INFORMATION& process) {
  return wait_for([&] { return find_window(process.dwProcessId, kClass, kTitle); });
}

// Answers the copy's notice box with No (no browser opens) once it is up.
void answer_box(const PROCESS_INFORMATION& process) {
  HWND box = wait_for([&] { return find_window(process.dwProcessId, kDialogClass, kTitle); });
  check(box != nullptr, "the copy shows its notice box");
  if (!box) return;
  if (HWND no = GetDlgItem(box, IDNO)) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(no));
  } else {
    PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(box, WM_KEYUP, VK_RETURN, 0);
  }
}

void second_launch_brings_the_first_forward(const wchar_t* program) {
  PROCESS_INFORMATION first = launch(program);
  HWND window = main_window(first);
  check(window != nullptr, "the first copy shows its window");
  if (!window) return;
  ShowWindow(window, SW_MINIMIZE);
  check(IsIconic(window), "the first window is minimised");
  PROCESS_INFORMATION second = launch(program);
  bool second_window = false;
  const ULONGLONG until = GetTickCount64() + kPatienceMs;
  while (!ended(second) && GetTickCount64() < until) {
    second_window |= find_window(second.dwProcessId, kClass, kTitle) != nullptr;
    Sleep(kPollMs);
  }
  check(ended(second) && exit_code(second) == 0, "the second launch exits 0");
  check(!second_window, "the second launch shows no window");
  check(!IsIconic(window), "the first window is back");
  check(!ended(first), "the first copy still runs");
  answer_box(first);
  exit_code(first);
}

// The probe plays a game on its way out: it holds the mutex and answers the
// request for its window with "closing", as the game does while it ends.
LRESULT CALLBACK closing_game(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  static const UINT request = RegisterWindowMessageW(kPresentRequest);
  if (message == request) return kClosing;
  return DefWindowProcW(window, message, wparam, lparam);
}

// Pumps the probe's own messages for `ms`, so its window answers.
void pump_for(ULONGLONG ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  MSG message;
  while (GetTickCount64() < until) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(kPollMs);
  }
}

void launch_while_closing_waits(const wchar_t* program) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutex);
  check(mutex && GetLastError() != ERROR_ALREADY_EXISTS, "the probe holds the game's mutex");
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = closing_game;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kClass;
  RegisterClassExW(&window_class);
  HWND closing = CreateWindowExW(0, kClass, kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 window_class.hInstance, nullptr);
  check(closing != nullptr, "the probe's closing window");
  PROCESS_INFORMATION next = launch(program);
  pump_for(kClosingMs);
  check(!ended(next), "the launch waits while the game closes");
  check(find_window(next.dwProcessId, kClass, kTitle) == nullptr, "no window while the game closes");
  DestroyWindow(closing);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  check(main_window(next) != nullptr, "the launch shows its window once the game has gone");
  answer_box(next);
  check(exit_code(next) == 1, "the next copy ends as a copy without a runtime does");
}

void two_launches_at_once(const wchar_t* program) {
  PROCESS_INFORMATION copies[] = {launch(program), launch(program)};
  const ULONGLONG until = GetTickCount64() + kPatienceMs;
  while (!ended(copies[0]) && !ended(copies[1]) && GetTickCount64() < until) Sleep(kPollMs);
  const int gone = ended(copies[0]) ? 0 : 1;
  check(ended(copies[gone]) && exit_code(copies[gone]) == 0, "one of two launches at once exits 0");
  const PROCESS_INFORMATION& game = copies[1 - gone];
  check(main_window(game) != nullptr, "the other shows the window");
  answer_box(game);
  exit_code(game);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: instance_probe PROGRAM\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  second_launch_brings_the_first_forward(argv[1]);
  launch_while_closing_waits(argv[1]);
  two_launches_at_once(argv[1]);
  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
