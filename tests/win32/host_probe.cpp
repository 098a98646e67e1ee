// host_probe PROGRAM [BOX_WAIT_MS]: starts PROGRAM under the debugger and reports, on
// standard output, what a player would see of it: the main window when the
// program loads WebView2Loader.dll (or, without a loader, when its message
// box appears) with its DPI awareness, the message box titled "Vexa Zuzorev"
// with its text, buttons and owner, whether the program still waits behind
// the box after a while and what the screen shows of the main window around it,
// then, once the probe has dismissed the box (after BOX_WAIT_MS, 1500 by
// default) (No where it offers Yes and No,
// else Return), the exit code and whether any window of the program is left.
// It also prints the system's message for 0x80070002, so that a test can
// expect the program's stderr line exactly. The program's own stderr passes
// through.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kClass[] = L"Window Class";
constexpr wchar_t kTitle[] = L"Vexa Zuzorev";
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kLoader[] = L"webview2loader.dll";
constexpr DWORD kPollMs = 50;
// How long the box must stay, with the program waiting behind it, before it is dismissed.
constexpr ULONGLONG kDefaultBoxWaitMs = 1500;
constexpr HRESULT kNoRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

bool is_loader(HANDLE file) {
  wchar_t path[MAX_PATH] = {};
  if (!file || !GetFinalPathNameByHandleW(file, path, MAX_PATH, FILE_NAME_NORMALIZED)) return false;
  std::wstring name(path);
  for (auto& c : name) c = static_cast<wchar_t>(towlower(c));
  return name.size() >= wcslen(kLoader) && name.compare(name.size() - wcslen(kLoader), std::wstring::npos, kLoader) == 0;
}

std::string utf8(const std::wstring& text) {
  std::string out(static_cast<std::size_t>(
                      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                          nullptr)),
                  '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()),
                      nullptr, nullptr);
  return out;
}

// A top-level window of `process` with this class and title, or nullptr.
HWND find_window(DWORD process, const wchar_t* window_class) {
  for (HWND window = FindWindowExW(nullptr, nullptr, window_class, kTitle); window;
       window = FindWindowExW(nullptr, window, window_class, kTitle)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process) return window;
  }
  return nullptr;
}

void report_rect(const char* what, HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  std::printf("%s: rect=%ld,%ld,%ld,%ld screen=%dx%d\n", what, rect.left, rect.top, rect.right, rect.bottom,
              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

const char* awareness_name(HWND window) {
  const DPI_AWARENESS_CONTEXT context = GetWindowDpiAwarenessContext(window);
  const struct {
    DPI_AWARENESS_CONTEXT context;
    const char* name;
  } names[] = {{DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, "per-monitor-v2"},
               {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE, "per-monitor"},
               {DPI_AWARENESS_CONTEXT_SYSTEM_AWARE, "system"},
               {DPI_AWARENESS_CONTEXT_UNAWARE, "unaware"}};
  for (const auto& entry : names) {
    if (IsValidDpiAwarenessContext(entry.context) && AreDpiAwarenessContextsEqual(context, entry.context)) {
      return entry.name;
    }
  }
  return "other";
}

void report_window(DWORD process) {
  HWND window = find_window(process, kClass);
  if (!window) {
    std::printf("window: none\n");
    return;
  }
  RECT client{};
  GetClientRect(window, &client);
  std::printf("window: visible=%d client=%ldx%ld\n", IsWindowVisible(window) ? 1 : 0, client.right, client.bottom);
  // What this system can tell apart: Wine 8 knows no per-monitor v2 context.
  std::printf("window: dpi awareness=%s (per-monitor-v2 known: %d)\n", awareness_name(window),
              IsValidDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ? 1 : 0);
  report_rect("window", window);
}

// The screen's colours at the corners of the main window's client area, a
// little inside, where the box does not reach: the window's own painting.
void report_painting(DWORD process) {
  constexpr int kInset = 12;
  HWND window = find_window(process, kClass);
  if (!window) return;
  RECT client{};
  GetClientRect(window, &client);
  const POINT corners[] = {{kInset, kInset},
                           {client.right - kInset, kInset},
                           {kInset, client.bottom - kInset},
                           {client.right - kInset, client.bottom - kInset}};
  HDC screen = GetDC(nullptr);
  std::printf("window: painted");
  for (POINT corner : corners) {
    ClientToScreen(window, &corner);
    const COLORREF colour = GetPixel(screen, corner.x, corner.y);
    std::printf(" %02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  }
  const COLORREF expected = GetSysColor(COLOR_WINDOW);
  std::printf(" (system window colour %02X%02X%02X)\n", GetRValue(expected), GetGValue(expected), GetBValue(expected));
  ReleaseDC(nullptr, screen);
}

// The box's text on one line (line breaks as "|"), and its buttons.
void report_box(HWND box) {
  std::wstring text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (lstrcmpiW(name, L"Static") != 0) continue;
    wchar_t buffer[2048] = {};
    GetWindowTextW(child, buffer, 2048);
    text += buffer;
  }
  for (auto& c : text) {
    if (c == L'\n') c = L'|';
    if (c == L'\r') c = L' ';
  }
  std::printf("box: text=%s\n", utf8(text).c_str());
  std::printf("box: buttons=%s%s%s\n", GetDlgItem(box, IDYES) ? "Yes" : "", GetDlgItem(box, IDNO) ? "No" : "",
              GetDlgItem(box, IDOK) ? "OK" : "");
  report_rect("box", box);
}

void report_owner(DWORD process, HWND box) {
  const HWND owner = GetWindow(box, GW_OWNER);
  const HWND window = find_window(process, kClass);
  std::printf("box: owner=%s\n", !owner ? "none" : owner == window ? "main window" : "other");
}

void dismiss(HWND box) {
  if (HWND no = GetDlgItem(box, IDNO)) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(no));
    std::printf("box: answered No\n");
    return;
  }
  PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(box, WM_KEYUP, VK_RETURN, 0);
  std::printf("box: sent Return\n");
}

void report_message(HRESULT code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text ? text : L"", length);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  std::printf("message 0x%08lX: %s\n", static_cast<unsigned long>(code), utf8(message).c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: host_probe PROGRAM [BOX_WAIT_MS]\n");
    return 2;
  }
  const ULONGLONG box_wait_ms = argc == 3 ? std::wcstoull(argv[2], nullptr, 10) : kDefaultBoxWaitMs;
  // Each report goes out at once: a test may act on one while the program runs.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  report_message(kNoRuntime);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "host_probe: cannot start the program (%lu)\n", GetLastError());
    return 2;
  }
  bool window_reported = false;
  HWND box = nullptr;
  ULONGLONG box_seen = 0;
  bool dismissed = false;
  DWORD exit_code = 0;
  for (bool running = true; running;) {
    DEBUG_EVENT event{};
    // Between debug events the program runs; the box is looked for meanwhile.
    if (!WaitForDebugEvent(&event, kPollMs)) {
      if (GetLastError() != ERROR_SEM_TIMEOUT) return 2;
      // The dialog exists before its text and buttons: it counts once it is shown.
      HWND dialog = box ? nullptr : find_window(process.dwProcessId, kDialogClass);
      if (dialog && IsWindowVisible(dialog)) {
        box = dialog;
        box_seen = GetTickCount64();
        if (!window_reported) report_window(process.dwProcessId);
        window_reported = true;
        report_box(box);
        report_owner(process.dwProcessId, box);
      }
      if (box && !dismissed && GetTickCount64() - box_seen >= box_wait_ms) {
        std::printf("box: still shown after %llu ms: %d\n", box_wait_ms, IsWindow(box) ? 1 : 0);
        report_painting(process.dwProcessId);
        dismiss(box);
        dismissed = true;
      }
      continue;
    }
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        // The program is stopped here: its window is as host_main left it.
        if (!window_reported && is_loader(event.u.LoadDll.hFile)) {
          window_reported = true;
          report_window(process.dwProcessId);
        }
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT:
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) status = DBG_EXCEPTION_NOT_HANDLED;
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        exit_code = event.u.ExitProcess.dwExitCode;
        running = false;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  if (!window_reported) std::printf("window: not reported\n");
  if (!box) std::printf("box: none\n");
  if (box && !dismissed) std::printf("box: gone before it was dismissed\n");
  std::printf("exit: %lu\n", exit_code);
  // Only the program's own windows count: other tests may run the same window class meanwhile.
  std::printf("left: %d\n", find_window(process.dwProcessId, kClass) ? 1 : 0);
  return 0;
}
