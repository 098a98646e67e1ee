// The running web view's end against the fake runtime: runtime process
// failures (reload or give up), and the exit that closes the web view and
// waits for the browser process before the process ends with code 0.

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/browser_exit.h"
#include "platform/win32/game_end.h"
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
    bool browser_exited() const { return kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED; }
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
    // Only a lost browser process takes what the page stored with it.
    if (c.gives_up) {
      EXPECT_EQ(browser_running, std::vector<bool>{!c.browser_exited()}) << c.kind;
    }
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
  EXPECT_EQ(browser_running, std::vector<bool>{true});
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

constexpr WindowAttributes kGameWindow{
    .title = "Vexa Zuzorev", .width = 1280, .height = 720, .min_width = 900, .min_height = 560, .icon_name = {}};

// The game's main window and web view on the fake runtime, wired as the game wires them.
struct Game {
  Game() {
    fake::reset();
    loop = EventLoop::create("vexa-zuzorev");
    window = MainWindow::build(*loop, kGameWindow);
    WebViewConfig config{.start_address = kStartAddress, .schemes = {{kAssetScheme, serve_asset}}};
    host = std::get<std::unique_ptr<WebViewHost>>(win32::create_game_web_view(*window, config, fake::create_environment));
    fake::runtime().calls.clear();
  }
  std::unique_ptr<EventLoop> loop;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<WebViewHost> host;
};

std::string joined(const Calls& calls) {
  std::string log;
  for (const auto& call : calls) log += call + "; ";
  return log;
}

// The game's whole exit in a child process: the close request hides the
// window, closes the web view, waits for the browser process and ends the
// process with code 0; the handler's last event reports what happened.
void run_game_until_closed(UINT close_message, WPARAM wparam) {
  Game game;
  PostMessageW(game.window->impl().window, close_message, wparam, 0);
  game.loop->run([&](LoopEvent event, LoopControl& control) {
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

// The game's box titled "Vexa Zuzorev", once it is shown, or nullptr.
HWND game_box() {
  for (HWND box = FindWindowExW(nullptr, nullptr, L"#32770", L"Vexa Zuzorev"); box;
       box = FindWindowExW(nullptr, box, L"#32770", L"Vexa Zuzorev")) {
    DWORD process = 0;
    GetWindowThreadProcessId(box, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(box)) return box;
  }
  return nullptr;
}

// On its own thread: waits for the box, reports the runtime calls made until
// then and how the box stands to the main window, and answers it.
void answer_box(HWND main) {
  constexpr int kPolls = 600;
  constexpr DWORD kPollMs = 50;
  HWND box = nullptr;
  for (int poll = 0; poll < kPolls && !(box = game_box()); ++poll) Sleep(kPollMs);
  if (!box) {
    std::fprintf(stderr, "no box\n");
    ExitProcess(3);
  }
  // The main thread is inside the box's modal loop: the fake runtime is idle.
  const bool owned = GetWindow(box, GW_OWNER) == main;
  const bool behind = IsWindowVisible(main) && !IsWindowEnabled(main);
  std::fprintf(stderr, "%sbox: owned by the main window %d, shown and disabled behind it %d\n",
               joined(fake::runtime().calls).c_str(), owned ? 1 : 0, behind ? 1 : 0);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// The game giving up after process failures of `kinds`, all before the loop
// runs, in a child process: the runtime's event only notes it; the loop then
// closes the web view and waits for its browser process where that still
// runs, shows the box and ends with code 1 once it is answered.
constexpr auto kPageFailed = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
constexpr auto kBrowserFailed = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;

void run_game_until_given_up(std::initializer_list<COREWEBVIEW2_PROCESS_FAILED_KIND> kinds) {
  Game game;
  // Watching from the start: a box shown inside the handler is answered too,
  // and reports no "handler returned" before it.
  std::thread(answer_box, game.window->impl().window).detach();
  for (const auto kind : kinds) {
    auto args = make<fake::ProcessFailedArgs>(kind);
    fake::runtime().on_process_failed->Invoke(fake::runtime().view.Get(), args.Get());
  }
  fake::runtime().calls = {"handler returned"};
  game.loop->run(on_event);
}

TEST(GameGiveUpDeathTest, TheBoxComesFromTheLoopAfterTheBrowserIsWaitedFor) {
  EXPECT_EXIT(run_game_until_given_up({kPageFailed, kPageFailed}), testing::ExitedWithCode(1),
              "handler returned; add_BrowserProcessExited; Close; BrowserProcessExited; "
              "remove_BrowserProcessExited; box: owned by the main window 1, shown and disabled behind it 1");
  // A lost browser process has nothing left to wait for.
  EXPECT_EXIT(run_game_until_given_up({kBrowserFailed}), testing::ExitedWithCode(1),
              "handler returned; box: owned by the main window 1, shown and disabled behind it 1");
}

TEST(GameGiveUpDeathTest, ALaterFailureBeforeTheLoopRunsLeavesTheFirstOnesReasonAndWait) {
  // The page's second stop gives up with the browser still running; the
  // browser's end that follows before the loop runs changes neither.
  EXPECT_EXIT(run_game_until_given_up({kPageFailed, kPageFailed, kBrowserFailed}), testing::ExitedWithCode(1),
              "Error: the game's page stopped twice within a minute");
  EXPECT_EXIT(run_game_until_given_up({kPageFailed, kPageFailed, kBrowserFailed}), testing::ExitedWithCode(1),
              "handler returned; add_BrowserProcessExited; Close; BrowserProcessExited; "
              "remove_BrowserProcessExited; box:");
}

}  // namespace
}  // namespace vexa
