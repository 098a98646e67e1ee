#include <windows.h>

#include <dwmapi.h>
#include <shellscalingapi.h>

#include <optional>
#include <string>

#include "platform/win32/appearance.h"
#include "platform/win32/drop_target.h"
#include "platform/win32/full_screen.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/utf.h"
#include "platform/win32/window_fit.h"
#include "platform/win32/window_state.h"

namespace vexa {
namespace win32 {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = 0;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; Windows 10 before 20H1 knew it as 19.
constexpr DWORD kDarkModeAttribute = 20;
constexpr DWORD kDarkModeAttributeBefore20H1 = 19;
constexpr POINT kOrigin{0, 0};

std::optional<DWORD> apps_use_light_theme() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

bool high_contrast() {
  HIGHCONTRASTW contrast{sizeof(contrast), 0, nullptr};
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

// Sets the title bar (and the background behind the web view) to the user's
// current app theme; a change while the window is up redraws the frame.
void apply_title_bar(MainWindow::Impl& impl) {
  const bool dark = dark_title_bar(apps_use_light_theme(), high_contrast());
  const bool changed = dark != impl.dark;
  impl.dark = dark;
  const BOOL value = dark ? TRUE : FALSE;
  if (FAILED(DwmSetWindowAttribute(impl.window, kDarkModeAttribute, &value, sizeof(value)))) {
    DwmSetWindowAttribute(impl.window, kDarkModeAttributeBefore20H1, &value, sizeof(value));
  }
  if (changed && IsWindowVisible(impl.window)) {
    // Windows 10 repaints the caption only when told that the frame changed.
    SetWindowPos(impl.window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    InvalidateRect(impl.window, nullptr, TRUE);
  }
}

// The client area where the web view does not cover it: before the web view
// exists, after it is gone, behind a message box.
void paint_background(const MainWindow::Impl& impl, HDC dc) {
  RECT client{};
  GetClientRect(impl.window, &client);
  SetDCBrushColor(dc, impl.dark ? kDarkBackground : GetSysColor(COLOR_WINDOW));
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

UINT primary_monitor_dpi() {
  UINT dpi_x = USER_DEFAULT_SCREEN_DPI;
  UINT dpi_y = USER_DEFAULT_SCREEN_DPI;
  if (FAILED(GetDpiForMonitor(MonitorFromPoint(kOrigin, MONITOR_DEFAULTTOPRIMARY), MDT_EFFECTIVE_DPI, &dpi_x,
                              &dpi_y))) {
    return USER_DEFAULT_SCREEN_DPI;
  }
  return dpi_x;
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* impl = reinterpret_cast<MainWindow::Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (impl && impl->loop->present_message && message == impl->loop->present_message) {
    return answer_present(window, impl->loop->closing());
  }
  switch (message) {
    case WM_CLOSE:
      // The host decides; the window goes with the process.
      if (impl) impl->loop->events.report(LoopEvent::CloseRequested);
      return 0;
    case WM_GETMINMAXINFO:
      // The first one comes before WM_NCCREATE, when there is no minimum yet.
      if (impl) {
        const SIZE minimum = frame_size(window, impl->min_width, impl->min_height);
        reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = minimum_track_size(minimum, work_area(window));
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      if (!impl) break;
      paint_background(*impl, reinterpret_cast<HDC>(wparam));
      return 1;
    case WM_SETTINGCHANGE:
      if (impl && theme_changed(wparam, reinterpret_cast<const wchar_t*>(lparam))) apply_title_bar(*impl);
      break;
    case kGiveUpMessage:
      if (impl && impl->given_up) impl->loop->give_up(*impl->given_up, window);
      return 0;
    case WM_QUERYENDSESSION:
      // Nothing closes yet: another program may still cancel the logoff.
      return TRUE;
    case WM_ENDSESSION:
      // Logoff, shutdown or restart: the process may be ended once this
      // returns, so the exit (and the page's storage) is done here.
      if (wparam && impl) {
        impl->loop->events.report(LoopEvent::CloseRequested);
        impl->loop->finish();
      }
      return 0;
    case WM_DPICHANGED: {
      // Per-monitor awareness: take the size the system suggests for the new scale.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace
}  // namespace win32

MainWindow::MainWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MainWindow::~MainWindow() = default;

std::unique_ptr<MainWindow> MainWindow::build(EventLoop& loop, const WindowAttributes& attributes) {
  auto impl = std::make_unique<Impl>();
  impl->loop = &loop.impl();
  impl->min_width = attributes.min_width;
  impl->min_height = attributes.min_height;

  // The drop target needs OLE; it fails when the thread's apartment is multithreaded.
  if (HRESULT result = OleInitialize(nullptr); FAILED(result)) win32::fail_fast("OleInitialize", result);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = win32::window_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = win32::kMainWindowClass;
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    win32::fail_fast("RegisterClassExW", GetLastError());
  }

  const SIZE frame = win32::frame_size(attributes.width, attributes.height, win32::kStyle, win32::kExStyle,
                                       win32::primary_monitor_dpi());
  const std::wstring title = win32::widen(attributes.title);
  impl->window = CreateWindowExW(win32::kExStyle, win32::kMainWindowClass, title.c_str(), win32::kStyle, CW_USEDEFAULT,
                                 CW_USEDEFAULT, frame.cx, frame.cy, nullptr, nullptr, instance, impl.get());
  if (!impl->window) win32::fail_fast("CreateWindowExW", GetLastError());
  win32::fit_first_window(impl->window, attributes.width, attributes.height, attributes.min_width,
                          attributes.min_height);
  win32::apply_title_bar(*impl);
  if (attributes.keep_state) win32::keep_window_state(impl->window, title, attributes.min_width, attributes.min_height);
  if (!win32::watch_full_screen_keys(impl->window)) win32::fail_fast("SetWindowSubclass", GetLastError());

  impl->drop_target = win32::make_drop_target();
  if (HRESULT result = RegisterDragDrop(impl->window, impl->drop_target.Get()); FAILED(result)) {
    win32::fail_fast("RegisterDragDrop", result);
  }
  // The window goes first when the game ends; the process follows.
  impl->loop->hide_window = [window = impl->window] { ShowWindow(window, SW_HIDE); };
  ShowWindow(impl->window, SW_SHOW);
  SetForegroundWindow(impl->window);
  SetFocus(impl->window);
  return std::unique_ptr<MainWindow>(new MainWindow(std::move(impl)));
}

}  // namespace vexa
