// The running web view's end against the fake runtime: runtime process
// failures (reload or give up), and the exit that closes the web view and
// waits for the browser process before the process ends with code 0.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/browser_exit.h"
#include "platform/win32/process_failures.h"
#include "platform/win32/toolkit.h"
#include "web_view_fixture.h"

namespace vexa {
namespace {

using fake::make;
using Calls = std::vector<std::string>;

constexpr wchar_t kStartPage[] = L"http://vexa.localhost/index.html";

class ProcessFailureTest : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    ASSERT_TRUE(create()) << failure;
    runtime().calls.clear();
    runtime().navigated.clear();
  }
  void fail(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    auto args = make<fake::ProcessFailedArgs>(kind);
    EXPECT_EQ(runtime().on_process_failed->Invoke(runtime().view.Get(), args.Get()), S_OK) << kind;
  }
};

TEST_F(ProcessFailureTest, EachKindGetsItsAnswer) {
  struct Case {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    bool reloads;
    const char* gives_up;  // nullptr: the game goes on
  } cases[] = {
      {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, false,
       "the WebView2 browser process that shows the game ended"},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, true, nullptr},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, true, nullptr},
      // Helper processes the runtime restarts by itself: the page is untouched.
      {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, false, nullptr},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, false, nullptr},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, false, nullptr},
  };
  for (const auto& c : cases) {
    host.reset();
    fake::reset();
    given_up.clear();
    ASSERT_TRUE(create()) << failure;
    runtime().navigated.clear();
    fail(c.kind);
    EXPECT_EQ(runtime().navigated, c.reloads ? kStartPage : L"") << c.kind;
    EXPECT_EQ(given_up, c.gives_up ? Calls{c.gives_up} : Calls{}) << c.kind;
  }
}

TEST_F(ProcessFailureTest, ASecondPageFailureWithinAMinuteGivesUp) {
  fail(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  EXPECT_EQ(runtime().navigated, kStartPage);
  EXPECT_TRUE(given_up.empty());
  runtime().navigated.clear();
  fail(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
  EXPECT_EQ(runtime().navigated, L"");  // no endless reloading
  EXPECT_EQ(given_up, Calls{"the game's page stopped twice within a minute"});
}

TEST(FailurePolicy, PageFailuresReloadOnceAMinute) {
  constexpr auto kExited = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
  constexpr auto kHung = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
  using win32::Recovery;
  struct Step {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    std::uint64_t at_ms;
    Recovery expected;
  } steps[] = {
      {kExited, 1'000, Recovery::Reload},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, 2'000, Recovery::Ignore},  // does not count
      {kHung, 1'000 + win32::kRepeatWindowMs, Recovery::Reload},                       // a minute later: again
      {kExited, 1'000 + 2 * win32::kRepeatWindowMs - 1, Recovery::Close},              // just within the next minute
      {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, 0, Recovery::Close},
  };
  win32::FailurePolicy policy;
  for (const auto& step : steps) EXPECT_EQ(policy.decide(step.kind, step.at_ms), step.expected) << step.at_ms;
}

class BrowserExitTest : public WebViewTest {
 protected:
  void TearDown() override {
    if (child.hProcess) {
      TerminateProcess(child.hProcess, 0);
      CloseHandle(child.hProcess);
      CloseHandle(child.hThread);
    }
    WebViewTest::TearDown();
  }

  // A real process standing in for the browser, for a runtime without the event.
  void start_browser_process() {
    wchar_t command[] = L"cmd.exe /c exit";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &child));
    runtime().browser_process_id = child.dwProcessId;
    runtime().browser_process = child.hProcess;
  }

  PROCESS_INFORMATION child{};
};

TEST_F(BrowserExitTest, ClosesTheControllerThenWaitsForBrowserProcessExited) {
  ASSERT_TRUE(create()) << failure;
  runtime().calls.clear();
  EXPECT_EQ(win32::close_and_wait(*host, win32::kBrowserExitCapMs), win32::BrowserExit::Exited);
  EXPECT_EQ(runtime().calls,
            (Calls{"add_BrowserProcessExited", "Close", "BrowserProcessExited", "remove_BrowserProcessExited"}));
  EXPECT_FALSE(IsWindow(runtime().controller_window));  // the container went with the web view
}

TEST_F(BrowserExitTest, WithoutTheEventWaitsForTheBrowserProcessItself) {
  runtime().environment5 = false;
  start_browser_process();
  ASSERT_TRUE(create()) << failure;
  runtime().calls.clear();
  EXPECT_EQ(win32::close_and_wait(*host, win32::kBrowserExitCapMs), win32::BrowserExit::Exited);
  EXPECT_EQ(runtime().calls, (Calls{"get_BrowserProcessId", "Close"}));
  EXPECT_EQ(WaitForSingleObject(child.hProcess, 0), WAIT_OBJECT_0);
}

TEST_F(BrowserExitTest, ABrowserThatStaysIsWaitedForOnlyUpToTheCap) {
  constexpr DWORD kCapMs = 300;
  struct Case {
    const char* runtime;
    bool environment5;
  } cases[] = {{"BrowserProcessExited", true}, {"the process handle", false}};
  for (const auto& c : cases) {
    host.reset();
    fake::reset();
    runtime().environment5 = c.environment5;
    runtime().browser_exits_on_close = false;
    if (!c.environment5) start_browser_process();
    ASSERT_TRUE(create()) << failure;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(win32::close_and_wait(*host, kCapMs), win32::BrowserExit::TimedOut) << c.runtime;
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited + 20, kCapMs) << c.runtime;  // the tick count moves in steps of up to 16 ms
    EXPECT_LT(waited, 5 * kCapMs) << c.runtime;
  }
  static_assert(win32::kBrowserExitCapMs <= 2000, "a logoff gives the process little time");
}

TEST_F(BrowserExitTest, NothingToWaitForEndsAtOnce) {
  runtime().environment5 = false;  // and no process id
  ASSERT_TRUE(create()) << failure;
  EXPECT_EQ(win32::close_and_wait(*host, win32::kBrowserExitCapMs), win32::BrowserExit::Unobserved);
  EXPECT_EQ(runtime().window_shown_at_close, true);  // Close came all the same
}

// The game's whole exit in a child process: the close request hides the
// window, closes the web view, waits for the browser process and ends the
// process with code 0; the handler's last event reports what happened.
void run_game_until_closed(UINT close_message, WPARAM wparam) {
  fake::reset();
  auto loop = EventLoop::create("vexa-zuzorev");
  auto window = MainWindow::build(*loop, {.title = "Vexa Zuzorev", .width = 1280, .height = 720, .min_width = 900,
                                          .min_height = 560, .icon_name = {}});
  WebViewConfig config{.start_address = kStartAddress, .schemes = {{kAssetScheme, serve_asset}}};
  auto made = win32::create_web_view(window->impl().window, config, fake::create_environment, [](const std::string&) {});
  auto& host = *std::get<std::unique_ptr<WebViewHost>>(made);
  win32::close_on_exit(loop->impl(), host);
  fake::runtime().calls.clear();
  PostMessageW(window->impl().window, close_message, wparam, 0);
  loop->run([&](LoopEvent event, LoopControl& control) {
    on_event(event, control);
    if (event != LoopEvent::Ended) return;
    std::string log = "shown at close: " + std::to_string(fake::runtime().window_shown_at_close.value_or(true));
    for (const auto& call : fake::runtime().calls) log += "; " + call;
    std::fprintf(stderr, "%s; Ended\n", log.c_str());
  });
}

TEST(GameExitDeathTest, HidesClosesWaitsAndExitsWithZero) {
  constexpr char kOrder[] =
      "shown at close: 0; add_BrowserProcessExited; Close; BrowserProcessExited; remove_BrowserProcessExited; Ended";
  EXPECT_EXIT(run_game_until_closed(WM_CLOSE, 0), testing::ExitedWithCode(0), kOrder);
  // Logoff, shutdown or restart: the same exit, done before WM_ENDSESSION returns.
  EXPECT_EXIT(run_game_until_closed(WM_ENDSESSION, TRUE), testing::ExitedWithCode(0), kOrder);
}

}  // namespace
}  // namespace vexa
