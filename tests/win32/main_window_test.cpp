// The main window in process: its title, class, logical sizes, the minimum
// size answered to WM_GETMINMAXINFO, the close request and the fatal path.

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "platform/win32/appearance.h"
#include "platform/win32/drop_target.h"
#include "platform/win32/toolkit.h"
#include "platform/window.h"

namespace vexa {
namespace {

// Sizes are logical, at 96 DPI, and the tests scale them with MulDiv: at 144 DPI the width of 1280
// becomes 1920 pixels. The tests repeat these numbers and the title as literals, so a change here
// needs the same change there.
constexpr WindowAttributes kAttributes{
    .title = "Vexa Zuzorev", .width = 1280, .height = 720, .min_width = 900, .min_height = 560, .icon_name = {}};

// One loop and one window serve the whole suite, so each test finds what the earlier ones left.
// GoogleTest runs tests in the order of definition by default, and the first one needs that: the
// size test leaves the window larger than the 1280 by 720 it expects.
class MainWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // release() gives up ownership, so no test destroys the loop or the window and both last until
    // the process ends. The loop comes first because the window is built on it.
    loop = EventLoop::create("vexa-zuzorev").release();
    window = MainWindow::build(*loop, kAttributes).release();
  }
  static HWND hwnd() { return window->impl().window; }
  static inline EventLoop* loop = nullptr;
  static inline MainWindow* window = nullptr;
};

TEST_F(MainWindowTest, HasTheTitleClassAndLogicalClientSize) {
  wchar_t text[64] = {};
  GetWindowTextW(hwnd(), text, 64);
  EXPECT_STREQ(text, L"Vexa Zuzorev");
  GetClassNameW(hwnd(), text, 64);
  EXPECT_STREQ(text, L"Window Class");
  EXPECT_TRUE(IsWindowVisible(hwnd()));
  const UINT dpi = GetDpiForWindow(hwnd());
  RECT client{};
  GetClientRect(hwnd(), &client);
  EXPECT_EQ(client.right, MulDiv(1280, dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(720, dpi, 96));
  // The mask drops other style bits such as WS_VISIBLE; each bit of WS_OVERLAPPEDWINDOW must be
  // set.
  EXPECT_EQ(GetWindowLongPtrW(hwnd(), GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);  // resizable, all buttons
}

TEST_F(MainWindowTest, MinimumTrackSizeHoldsTheMinimumClientArea) {
  MINMAXINFO info{};
  // The seed of 1 by 1 makes a handler that leaves the field alone fail below.
  info.ptMinTrackSize = {1, 1};
  SendMessageW(hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  const UINT dpi = GetDpiForWindow(hwnd());
  // Adjusting an empty rectangle leaves only the frame: its width and height are what borders and
  // caption add. Taking them from the outer track size gives the client area.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_EXSTYLE)), dpi);
  EXPECT_EQ(info.ptMinTrackSize.x - (frame.right - frame.left), MulDiv(900, dpi, 96));
  EXPECT_EQ(info.ptMinTrackSize.y - (frame.bottom - frame.top), MulDiv(560, dpi, 96));

  // Asked to shrink below it, the window stops at the minimum; growing has no limit.
  SetWindowPos(hwnd(), nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(hwnd(), &client);
  EXPECT_EQ(client.right, MulDiv(900, dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(560, dpi, 96));
  SetWindowPos(hwnd(), nullptr, 0, 0, 3000, 2000, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  GetClientRect(hwnd(), &client);
  EXPECT_GT(client.right, 1280);
}

TEST_F(MainWindowTest, CloseIsReportedAndTheWindowStays) {
  // SendMessageW returns once the window procedure is done, so the next check sees its effect.
  // Default handling of WM_CLOSE would have destroyed the window.
  SendMessageW(hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd()));
  std::vector<LoopEvent> seen;
  // The close came before the loop started, yet it must be kept and delivered after Started. The
  // lambda only records each event and passes it on to on_event.
  loop->impl().events.start([&](LoopEvent event, LoopControl& control) {
    seen.push_back(event);
    on_event(event, control);
  });
  EXPECT_EQ(seen, (std::vector<LoopEvent>{LoopEvent::Started, LoopEvent::CloseRequested}));
  EXPECT_TRUE(loop->impl().events.exiting());
}

// The user's app theme as Windows keeps it; the test prefix has none (light).
void set_apps_use_light_theme(std::optional<DWORD> light) {
  constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  if (light) {
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme", REG_DWORD, &*light, sizeof(DWORD)),
              ERROR_SUCCESS);
  } else {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme");
  }
}

COLORREF client_pixel(HWND window) {
  // RDW_UPDATENOW repaints before the call returns, so the pixel read next shows the current
  // background and not an earlier one.
  RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, 5, 5);
  ReleaseDC(window, dc);
  return colour;
}

TEST_F(MainWindowTest, TitleBarAndBackgroundFollowTheAppThemeWhileRunning) {
  // The steps build on each other. Step three stores 1 (light) but announces "intl", so the window
  // stays dark from step two; only the last step, with "ImmersiveColorSet", turns it light again.
  struct Step {
    std::optional<DWORD> light;
    const wchar_t* area;
    bool dark;
    const char* why;
  } steps[] = {
      {std::nullopt, nullptr, false, "no theme chosen: light, as at creation"},
      {0, L"ImmersiveColorSet", true, "dark apps chosen"},
      {1, L"intl", true, "another setting changed: the theme is not read again"},
      {1, nullptr, true, "a change without a name"},
      {1, L"ImmersiveColorSet", false, "light apps chosen"},
  };
  for (const auto& step : steps) {
    set_apps_use_light_theme(step.light);
    SendMessageW(hwnd(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(step.area));
    EXPECT_EQ(window->impl().dark, step.dark) << step.why;
    EXPECT_EQ(client_pixel(hwnd()), step.dark ? win32::kDarkBackground : GetSysColor(COLOR_WINDOW)) << step.why;
  }
  // The value lies in the user's registry and would outlast the test. The loop uses only EXPECT,
  // so this line is reached even when a step fails.
  set_apps_use_light_theme(std::nullopt);
}

TEST_F(MainWindowTest, TakesDroppedFilesAndIgnoresThem) {
  // The window's own target is in place: a second registration is refused.
  auto other = win32::make_drop_target();
  EXPECT_EQ(RegisterDragDrop(hwnd(), other.Get()), DRAGDROP_E_ALREADYREGISTERED);
  // Over the web view the runtime's external drop is off (the fake runtime's tests).
  auto target = win32::make_drop_target();
  // Starting from DROPEFFECT_NONE shows that the target itself writes the copy effect. The data
  // object passed is null, so the target must answer without looking into it.
  DWORD effect = DROPEFFECT_NONE;
  EXPECT_EQ(target->DragEnter(nullptr, MK_LBUTTON, {10, 10}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  effect = DROPEFFECT_NONE;
  EXPECT_EQ(target->Drop(nullptr, 0, {10, 10}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
}

// GoogleTest runs suites whose names end in DeathTest before the others, so this one comes before
// MainWindowTest creates its loop and window.
TEST(EventLoopDeathTest, AnotherThreadIsFatalWithTheFailFastStatus) {
  constexpr int kFailFast = static_cast<int>(0xC0000409);
  // The block runs in a child process, so the fatal exit does not end the test program. The last
  // argument is matched against the child's stderr.
  EXPECT_EXIT(
      {
        std::thread other([] { EventLoop::create("vexa-zuzorev"); });
        other.join();
      },
      testing::ExitedWithCode(kFailFast), "fatal: creating the event loop on the main thread failed");
}

}  // namespace
}  // namespace vexa
