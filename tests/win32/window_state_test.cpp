// The main window's full screen and its kept placement, in process: F11 and
// Alt+Enter, a placement restored from the registry (moved onto the monitor
// when it was stored off screen), bad stored values, and storing at close.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win32/full_screen.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/window_state.h"
#include "platform/window.h"

namespace vexa {
namespace {

// A title of its own, so the game's real key is never touched.
constexpr std::string_view kTitle = "Vexa Zuzorev window state test";
// Bit 29 of a key message's lParam is set while Alt is held.
constexpr LPARAM kAltDown = LPARAM{1} << 29;
// Bit 30 is set when the key was already down before this message, which is how a held key's
// repeats differ from a first press.
constexpr LPARAM kWasDown = LPARAM{1} << 30;

// The six registry values as text. A null member means the value is not written at all, which is
// how the tests make one missing.
struct Stored {
  const wchar_t* left;
  const wchar_t* top;
  const wchar_t* width;
  const wchar_t* height;
  const wchar_t* maximized;
  const wchar_t* full_screen;
};

// Every test gets a cleared key before and after it. A test calls store() first and build()
// second, because the window takes up its stored placement while it is being built.
class WindowStateTest : public testing::Test {
 protected:
  // One loop serves the whole suite. It is released to a raw pointer and is not deleted here.
  static void SetUpTestSuite() { loop = EventLoop::create("vexa-zuzorev").release(); }
  void SetUp() override { forget(); }
  void TearDown() override {
    // A non-null pointer means there is still a window to destroy, so a test that destroys its
    // window itself must also reset the pointer.
    if (window) DestroyWindow(hwnd());
    forget();
  }

  static std::wstring key() { return win32::window_state_key(L"Vexa Zuzorev window state test"); }
  // The result is ignored because the key is often not there yet.
  static void forget() { RegDeleteTreeW(HKEY_CURRENT_USER, key().c_str()); }
  static void store(const Stored& values) {
    const std::pair<const wchar_t*, const wchar_t*> named[] = {
        {L"Left", values.left},           {L"Top", values.top},
        {L"Width", values.width},         {L"Height", values.height},
        {L"Maximized", values.maximized}, {L"FullScreen", values.full_screen},
    };
    for (const auto& [name, text] : named) {
      if (!text) continue;
      // The registry counts bytes and includes the terminator: "120" gives (3 + 1) * 2 = 8.
      const auto bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
      // This call creates the key when it is missing. A failed assertion returns from store()
      // only, not from the test that called it.
      ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key().c_str(), name, REG_SZ, text, bytes), ERROR_SUCCESS);
    }
  }
  // Gives back the text, or "(missing)" when the value is absent, is not text or does not fit in
  // 64 characters.
  static std::wstring stored(const wchar_t* name) {
    wchar_t text[64] = {};
    DWORD size = sizeof(text);
    if (RegGetValueW(HKEY_CURRENT_USER, key().c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) {
      return L"(missing)";
    }
    return text;
  }

  void build() {
    const WindowAttributes attributes{.title = kTitle, .width = 1280, .height = 720, .min_width = 900,
                                      .min_height = 560, .icon_name = {}, .keep_state = true};
    window.reset(MainWindow::build(*loop, attributes).release());
  }
  HWND hwnd() const { return window->impl().window; }
  RECT window_rect() const {
    RECT rect{};
    GetWindowRect(hwnd(), &rect);
    return rect;
  }
  // The whole monitor including the taskbar's strip, which full screen must cover. The size member
  // has to be set before the call.
  RECT monitor_rect() const {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &info);
    return info.rcMonitor;
  }
  // The rectangle the window restores to, which stays available while it is maximised or
  // minimised, unlike window_rect().
  RECT normal_rect() const {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(hwnd(), &placement);
    return placement.rcNormalPosition;
  }
  SIZE client_size() const {
    RECT client{};
    GetClientRect(hwnd(), &client);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    return {client.right, client.bottom};
  }

  static inline EventLoop* loop = nullptr;
  std::unique_ptr<MainWindow> window;  // its window is destroyed by hand
};

TEST_F(WindowStateTest, F11AndAltEnterSwitchFullScreenAndGiveThePlacementBack) {
  build();
  const RECT before = window_rect();
  // The steps run on one window and each starts from the state the last one left, so their order
  // matters.
  struct Step {
    UINT message;
    WPARAM key;
    LPARAM flags;
    bool full_screen;
    const char* why;
  } steps[] = {
      {WM_KEYDOWN, VK_F11, 0, true, "F11 enters"},
      {WM_KEYDOWN, VK_ESCAPE, 0, true, "Escape is the page's: still full screen"},
      {WM_KEYDOWN, VK_F11, kWasDown, true, "a held F11 repeating changes nothing"},
      {WM_KEYDOWN, VK_F11, 0, false, "F11 again leaves"},
      {WM_SYSKEYDOWN, VK_RETURN, kAltDown, true, "Alt+Enter enters"},
      {WM_KEYDOWN, VK_RETURN, 0, true, "Enter alone changes nothing"},
      {WM_SYSKEYDOWN, VK_F11, kAltDown, true, "Alt+F11 changes nothing"},
      {WM_SYSKEYDOWN, VK_RETURN, kAltDown, false, "Alt+Enter again leaves"},
  };
  for (const auto& step : steps) {
    // SendMessageW returns only after the window has handled the key, so the state can be checked
    // at once.
    SendMessageW(hwnd(), step.message, step.key, step.flags);
    EXPECT_EQ(win32::is_full_screen(hwnd()), step.full_screen) << step.why;
    const RECT now = window_rect();
    const auto style = GetWindowLongPtrW(hwnd(), GWL_STYLE);
    if (step.full_screen) {
      const RECT monitor = monitor_rect();
      EXPECT_TRUE(EqualRect(&now, &monitor)) << step.why;
      // WS_CAPTION is made of two style bits, and zero means that both are gone.
      EXPECT_EQ(style & WS_CAPTION, 0) << step.why << ": no title bar";
    } else {
      EXPECT_TRUE(EqualRect(&now, &before)) << step.why;
      // Compared with the whole mask, since a non-zero result would also pass with only some of
      // the frame's bits back.
      EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW) << step.why;
    }
  }
}

TEST_F(WindowStateTest, AStoredPlacementComesBack) {
  store({L"120", L"80", L"1300", L"800", L"false", L"false"});
  build();
  const RECT normal = normal_rect();
  EXPECT_EQ(normal.left, 120);
  EXPECT_EQ(normal.top, 80);
  EXPECT_EQ(normal.right - normal.left, 1300);
  EXPECT_EQ(normal.bottom - normal.top, 800);
  EXPECT_FALSE(IsZoomed(hwnd()));
  EXPECT_FALSE(win32::is_full_screen(hwnd()));
}

TEST_F(WindowStateTest, MaximisedAndFullScreenComeBack) {
  store({L"100", L"100", L"1300", L"800", L"true", L"false"});
  build();
  EXPECT_TRUE(IsZoomed(hwnd()));
  // The first window has to go before another is built. The next store() sets all six values, so
  // nothing of the first set remains.
  DestroyWindow(hwnd());
  window.reset();

  store({L"100", L"100", L"1300", L"800", L"false", L"true"});
  build();
  ASSERT_TRUE(win32::is_full_screen(hwnd()));
  const RECT now = window_rect();
  const RECT monitor = monitor_rect();
  EXPECT_TRUE(EqualRect(&now, &monitor));
  // Leaving full screen must land on the stored placement, although this window was full screen
  // from the start.
  SendMessageW(hwnd(), WM_KEYDOWN, VK_F11, 0);
  const RECT back = window_rect();
  EXPECT_EQ(back.left, 100);
  EXPECT_EQ(back.right - back.left, 1300);
}

TEST_F(WindowStateTest, AnOffScreenPlacementIsMovedOntoTheMonitor) {
  // Its monitor was unplugged: far right of the only screen there is.
  store({L"20000", L"300", L"1300", L"800", L"false", L"false"});
  build();
  const RECT normal = normal_rect();
  EXPECT_EQ(normal.right - normal.left, 1300) << "the size is kept";
  EXPECT_EQ(normal.bottom - normal.top, 800);
  // With MONITOR_DEFAULTTONULL the result is null when the rectangle touches no monitor, instead
  // of the nearest one.
  EXPECT_NE(MonitorFromRect(&normal, MONITOR_DEFAULTTONULL), nullptr) << "on a connected monitor";
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT inside{};
  // The intersection equals the rectangle only when no part sticks out. This needs a work area of
  // at least 1300 by 800.
  EXPECT_TRUE(IntersectRect(&inside, &normal, &work) && EqualRect(&inside, &normal)) << "wholly in the work area";
}

// One bad value discards the whole set: with a width of -1300 the valid height of 800 is not used
// either, and the client area keeps its built size.
TEST_F(WindowStateTest, BadStoredValuesKeepTheWindowAsBuilt) {
  struct Case {
    Stored values;
    const char* why;
  } cases[] = {
      {{L"100", L"100", L"-1300", L"800", nullptr, nullptr}, "negative width"},
      {{L"100", L"100", L"99999999", L"800", nullptr, nullptr}, "huge width"},
      {{L"100", L"100", L"wide", L"tall", nullptr, nullptr}, "text"},
      {{L"100", L"100", L"300", L"200", nullptr, nullptr}, "below the minimum"},
      {{nullptr, nullptr, L"1300", L"800", nullptr, nullptr}, "no position"},
      {{L"100", L"100", L"1300", L"800", L"maybe", nullptr}, "a flag that is neither true nor false"},
  };
  for (const auto& c : cases) {
    // store() skips null members, so without this the "no position" case would still find Left and
    // Top from the case before it.
    forget();
    store(c.values);
    build();
    const UINT dpi = GetDpiForWindow(hwnd());
    const SIZE client = client_size();
    // The size asked for is in units of 96 dpi: at 144 dpi, 1280 becomes 1920 and 720 becomes
    // 1080.
    EXPECT_EQ(client.cx, MulDiv(1280, dpi, 96)) << c.why;
    EXPECT_EQ(client.cy, MulDiv(720, dpi, 96)) << c.why;
    EXPECT_FALSE(win32::is_full_screen(hwnd())) << c.why;
    DestroyWindow(hwnd());
    window.reset();
  }
  // A value of another type than text is as good as missing.
  forget();
  // 1300 would be a good width as text, so only the value's type can be the reason it is refused.
  const DWORD number = 1300;
  RegSetKeyValueW(HKEY_CURRENT_USER, key().c_str(), L"Width", REG_DWORD, &number, sizeof(number));
  // The null width leaves the number written above in place.
  store({L"100", L"100", nullptr, L"800", nullptr, nullptr});
  build();
  EXPECT_EQ(client_size().cx, MulDiv(1280, GetDpiForWindow(hwnd()), 96)) << "a number where text belongs";
}

TEST_F(WindowStateTest, TheCloseRequestStoresThePlacementBeforeFullScreen) {
  build();
  // Moves the window away from its built placement, so the values checked below can come neither
  // from the build nor from the monitor's rectangle.
  SetWindowPos(hwnd(), nullptr, 150, 90, 1200, 750, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(hwnd(), WM_KEYDOWN, VK_F11, 0);
  ASSERT_TRUE(win32::is_full_screen(hwnd()));
  SendMessageW(hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(stored(L"Left"), L"150");
  EXPECT_EQ(stored(L"Top"), L"90");
  EXPECT_EQ(stored(L"Width"), L"1200");
  EXPECT_EQ(stored(L"Height"), L"750");
  EXPECT_EQ(stored(L"Maximized"), L"false");
  EXPECT_EQ(stored(L"FullScreen"), L"true");
}

TEST_F(WindowStateTest, AWindowMinimisedKeepsTheStateItWillComeBackTo) {
  struct Case {
    int before;
    const wchar_t* maximized;
    const char* why;
  } cases[] = {
      {SW_MAXIMIZE, L"true", "minimised from maximised: restoring maximises it"},
      {SW_RESTORE, L"false", "minimised from its normal size"},
  };
  for (const auto& c : cases) {
    // Clears what the previous case stored at close, so the second window does not begin
    // maximised.
    forget();
    build();
    ShowWindow(hwnd(), c.before);
    // Minimising comes second, so the state to be stored is the one before it and not the one the
    // window is in at close.
    ShowWindow(hwnd(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(hwnd())) << c.why;
    SendMessageW(hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(stored(L"Maximized"), c.maximized) << c.why;
    EXPECT_EQ(stored(L"FullScreen"), L"false") << c.why;
    DestroyWindow(hwnd());
    window.reset();
  }
}

}  // namespace
}  // namespace vexa
