// host_probe PROGRAM: starts PROGRAM under the debugger and reports, on
// standard output, the main window as it is when the program loads
// WebView2Loader.dll (shown by then, and about to be gone on this machine),
// then the exit code and whether any window of that title is left. The
// program's own stderr passes through.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kClass[] = L"Window Class";
constexpr wchar_t kTitle[] = L"Vexa Zuzorev";
constexpr wchar_t kLoader[] = L"webview2loader.dll";

bool is_loader(HANDLE file) {
  wchar_t path[MAX_PATH] = {};
  if (!file || !GetFinalPathNameByHandleW(file, path, MAX_PATH, FILE_NAME_NORMALIZED)) return false;
  std::wstring name(path);
  for (auto& c : name) c = static_cast<wchar_t>(towlower(c));
  return name.size() >= wcslen(kLoader) && name.compare(name.size() - wcslen(kLoader), std::wstring::npos, kLoader) == 0;
}

void report_window() {
  HWND window = FindWindowW(kClass, kTitle);
  if (!window) {
    std::printf("window: none\n");
    return;
  }
  RECT client{};
  GetClientRect(window, &client);
  std::printf("window: visible=%d client=%ldx%ld\n", IsWindowVisible(window) ? 1 : 0, client.right, client.bottom);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: host_probe PROGRAM\n");
    return 2;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "host_probe: cannot start the program (%lu)\n", GetLastError());
    return 2;
  }
  bool seen_loader = false;
  DWORD exit_code = 0;
  for (bool running = true; running;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, INFINITE)) return 2;
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        // The program is stopped here: its window is as host_main left it.
        if (!seen_loader && is_loader(event.u.LoadDll.hFile)) {
          seen_loader = true;
          report_window();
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
  if (!seen_loader) std::printf("loader: not loaded\n");
  std::printf("exit: %lu\n", exit_code);
  std::printf("left: %d\n", FindWindowW(kClass, kTitle) ? 1 : 0);
  return 0;
}
