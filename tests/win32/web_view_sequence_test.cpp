// The creation sequence against the fake runtime: the calls in order, the
// values handed over, the interfaces an older runtime lacks, and every
// failing step.

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "web_view_fixture.h"

namespace vexa {
namespace {

using Calls = std::vector<std::string>;

// The list is compared whole, so a call added, dropped or moved in the creation fails the test.
// EachFailingStepEndsCreationWithItsCallAndHresult also walks it by index and expects the entries
// up to the refused one, so a new call among the first four shifts the point from which that test
// expects a Close.
const Calls kSequence = {
    "CreateCoreWebView2EnvironmentWithOptions",
    "CreateCoreWebView2ControllerOptions",
    "put_IsInPrivateModeEnabled",
    "CreateCoreWebView2ControllerWithOptions",
    "get_CoreWebView2",
    "get_Settings",
    "put_IsStatusBarEnabled",
    "put_AreDefaultContextMenusEnabled",
    "put_IsZoomControlEnabled",
    "put_AreDevToolsEnabled",
    "put_IsScriptEnabled",
    "put_IsPinchZoomEnabled",
    "put_IsSwipeNavigationEnabled",
    "put_IsNonClientRegionSupportEnabled",
    "put_AllowExternalDrop",
    "add_WindowCloseRequested",
    "add_NewWindowRequested",
    "add_DownloadStarting",
    "add_ProcessFailed",
    "add_AcceleratorKeyPressed",
    "add_ContainsFullScreenElementChanged",
    "AddScriptToExecuteOnDocumentCreated",
    "add_WebMessageReceived",
    "AddWebResourceRequestedFilterWithRequestSourceKinds",
    "add_WebResourceRequested",
    "Navigate",
    "put_IsVisible",
    "MoveFocus",
    "put_Bounds",
};

TEST_F(WebViewTest, CreatesEverythingInOrder) {
  ASSERT_TRUE(create()) << failure;
  EXPECT_EQ(runtime().calls, kSequence);
}

// The page's bridge: a frozen window.ipc, 122 characters.
constexpr std::wstring_view kIpcBridge =
    L"Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> "
    L"window.chrome.webview.postMessage(s) }) });";
// The length covers both literals joined, without the terminating null, so a space lost where they
// meet stops the build.
static_assert(kIpcBridge.size() == 122);

TEST_F(WebViewTest, HandsTheRuntimeTheFixedValues) {
  ASSERT_TRUE(create()) << failure;
  // No browser folder and no user-data folder: the installed runtime and its default storage place.
  EXPECT_EQ(runtime().browser_folder, std::nullopt);
  EXPECT_EQ(runtime().user_data_folder, std::nullopt);
  EXPECT_EQ(runtime().browser_arguments,
            L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
  // Worked out from the user's display language, so the test does not depend on the machine's.
  // Neutral names are allowed so that a language without a region keeps its own name, such as
  // "en", rather than turning into a regional one.
  wchar_t expected_language[LOCALE_NAME_MAX_LENGTH] = {};
  LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), expected_language, LOCALE_NAME_MAX_LENGTH,
                   LOCALE_ALLOW_NEUTRAL_NAMES);
  EXPECT_EQ(runtime().language, expected_language);
  // If the name lookup failed, expected_language would stay empty and an empty language would pass
  // the comparison above; this catches that.
  EXPECT_FALSE(runtime().language.empty());
  EXPECT_EQ(runtime().target_version, L"143.0.3650.58");
  EXPECT_EQ(runtime().in_private, FALSE);

  // Compared as a whole map, so a setting that is put but not listed here fails just as a wrong
  // value does.
  const std::map<std::string, BOOL, std::less<>> settings = {
      {"put_IsStatusBarEnabled", FALSE}, {"put_AreDefaultContextMenusEnabled", TRUE},
      {"put_IsZoomControlEnabled", FALSE}, {"put_AreDevToolsEnabled", FALSE},
      {"put_IsScriptEnabled", TRUE}, {"put_IsPinchZoomEnabled", FALSE},
      {"put_IsSwipeNavigationEnabled", FALSE}, {"put_IsNonClientRegionSupportEnabled", TRUE},
  };
  EXPECT_EQ(runtime().settings, settings);

  EXPECT_EQ(runtime().script, kIpcBridge);
  EXPECT_EQ(runtime().navigated, L"http://vexa.localhost/index.html");
  // Ends the test here, since filters[0] would read past the end of an empty vector.
  ASSERT_EQ(runtime().filters.size(), 1u);
  EXPECT_EQ(runtime().filters[0].uri, L"http://vexa.*");
  EXPECT_EQ(runtime().filters[0].context, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  EXPECT_EQ(runtime().filters[0].kinds, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  EXPECT_EQ(runtime().visible, TRUE);
  EXPECT_EQ(runtime().external_drop, FALSE);  // files dropped on the page stay out of it

  // The controller lives in a visible child that covers the parent's client area.
  HWND container = runtime().controller_window;
  ASSERT_TRUE(IsWindow(container));
  EXPECT_EQ(GetParent(container), parent);
  EXPECT_TRUE(IsWindowVisible(container));
  // Client rectangles start at 0, 0, so comparing inner with client checks the container's size,
  // not its position. The controller's bounds are relative to the container and so start at 0, 0
  // too.
  RECT client{}, inner{};
  GetClientRect(parent, &client);
  GetClientRect(container, &inner);
  ASSERT_TRUE(runtime().bounds);
  EXPECT_TRUE(EqualRect(&*runtime().bounds, &client));
  EXPECT_TRUE(EqualRect(&inner, &client));
}

TEST_F(WebViewTest, OlderRuntimesTakeTheFallbacks) {
  using Kinds = std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>;
  constexpr Kinds kAllSources = COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL;
  // Each row takes one interface or group of interfaces away and leaves the rest, so present and
  // absent show the effect of that one alone.
  struct Case {
    const char* runtime;
    bool environment10, view22, later_settings, controller4;
    std::vector<std::string> present, absent;
    Kinds filter_kinds;  // nullopt: the older filter call, which covers documents only
  } cases[] = {
      {"no ICoreWebView2Environment10", false, true, true, true, {"CreateCoreWebView2Controller"},
       {"CreateCoreWebView2ControllerOptions", "put_IsInPrivateModeEnabled", "CreateCoreWebView2ControllerWithOptions"},
       kAllSources},
      {"no ICoreWebView2_22", true, false, true, true, {"AddWebResourceRequestedFilter"},
       {"AddWebResourceRequestedFilterWithRequestSourceKinds"}, std::nullopt},
      {"no settings 5, 6, 9", true, true, false, true, {"put_IsScriptEnabled"},
       {"put_IsPinchZoomEnabled", "put_IsSwipeNavigationEnabled", "put_IsNonClientRegionSupportEnabled"}, kAllSources},
      {"no ICoreWebView2Controller4", true, true, true, false, {"add_WindowCloseRequested"}, {"put_AllowExternalDrop"},
       kAllSources},
  };
  for (const auto& c : cases) {
    fake::reset();
    runtime().environment10 = c.environment10;
    runtime().view22 = c.view22;
    runtime().later_settings = c.later_settings;
    runtime().controller4 = c.controller4;
    ASSERT_TRUE(create()) << c.runtime << ": " << failure;
    const auto& calls = runtime().calls;
    for (const auto& name : c.present) EXPECT_NE(std::find(calls.begin(), calls.end(), name), calls.end()) << c.runtime;
    for (const auto& name : c.absent) EXPECT_EQ(std::find(calls.begin(), calls.end(), name), calls.end()) << c.runtime;
    // The full sequence's last call still comes last, so the fallback did not cut the creation
    // short.
    EXPECT_EQ(calls.back(), "put_Bounds") << c.runtime;
    ASSERT_EQ(runtime().filters.size(), 1u) << c.runtime;
    EXPECT_EQ(runtime().filters[0].uri, L"http://vexa.*") << c.runtime;
    EXPECT_EQ(runtime().filters[0].context, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL) << c.runtime;
    EXPECT_EQ(runtime().filters[0].kinds, c.filter_kinds) << c.runtime;
    // Lets go of this round's host before the next reset. Otherwise it would live until create()
    // assigns its successor, and its end would fall into the next round's record.
    host.reset();
  }
}

// Refuses one call per round and checks two things: the error names that call with its code, and
// the creation stops there.
TEST_F(WebViewTest, EachFailingStepEndsCreationWithItsCallAndHresult) {
  constexpr HRESULT kRefused = E_ACCESSDENIED;
  const std::set<std::string> optional = {"put_IsPinchZoomEnabled", "put_IsSwipeNavigationEnabled",
                                          "put_IsNonClientRegionSupportEnabled", "put_AllowExternalDrop"};
  for (std::size_t step = 0; step < kSequence.size(); ++step) {
    const std::string& call = kSequence[step];
    if (optional.count(call)) continue;  // OptionalSettingsMayFailWithoutEndingCreation
    fake::reset();
    // create() writes failure only when it fails, so an old message would otherwise survive an
    // unexpected success.
    failure.clear();
    runtime().refusals[call] = kRefused;
    EXPECT_FALSE(create()) << call;
    const std::string expected_start = call + " failed: 0x80070005 ";
    // rfind with position 0 looks at the start of the string alone, which makes this a "starts
    // with" check.
    EXPECT_EQ(failure.rfind(expected_start, 0), 0u) << failure;
    EXPECT_GT(failure.size(), expected_start.size()) << "no system message: " << failure;
    // Nothing after the failing call, except letting go of the controller.
    Calls expected(kSequence.begin(), kSequence.begin() + static_cast<std::ptrdiff_t>(step) + 1);
    // Refusing step 3, the controller's own creation, leaves nothing to close: four calls are
    // expected. Refusing step 4, get_CoreWebView2, gives the first five calls and then Close.
    if (step > 3) expected.push_back("Close");  // a controller exists from step 3 on
    EXPECT_EQ(runtime().calls, expected) << call;
    host.reset();
  }
}

TEST_F(WebViewTest, OptionalSettingsMayFailWithoutEndingCreation) {
  // The same four names as the set skipped in the test above. A name added there but not here
  // would have its refusal tested nowhere.
  for (const char* call : {"put_IsPinchZoomEnabled", "put_IsSwipeNavigationEnabled", "put_IsNonClientRegionSupportEnabled",
                           "put_AllowExternalDrop"}) {
    fake::reset();
    runtime().refusals[call] = E_FAIL;
    EXPECT_TRUE(create()) << call << ": " << failure;
    host.reset();
  }
}

TEST_F(WebViewTest, MissingInterfacesAndLostWaitsEndCreation) {
  runtime().view4 = false;  // downloads need ICoreWebView2_4
  EXPECT_FALSE(create());
  // 0x80004002 is E_NOINTERFACE: a missing interface is reported under its own name, in the same
  // form as a refused call.
  EXPECT_NE(failure.find("ICoreWebView2_4 failed: 0x80004002"), std::string::npos) << failure;

  // These three calls deliver their result through a completion handler, so the creation has to
  // wait for each of them while messages go on arriving.
  for (const char* call : {"CreateCoreWebView2EnvironmentWithOptions", "CreateCoreWebView2ControllerWithOptions",
                           "AddScriptToExecuteOnDocumentCreated"}) {
    fake::reset();
    runtime().quit_during = call;  // a quit message instead of the completion
    EXPECT_FALSE(create()) << call;
    // 0x800704C7 is ERROR_CANCELLED (1223, hex 4C7) as an HRESULT, so a wait cut short is told
    // apart from a refusal by the runtime.
    EXPECT_NE(failure.find(std::string(call) + " failed: 0x800704C7"), std::string::npos) << failure;
  }
}

TEST_F(WebViewTest, TracksTheParentWindow) {
  ASSERT_TRUE(create()) << failure;
  struct Case {
    UINT message;
    WPARAM wparam;
    const char* call;  // nullptr: nothing reaches the controller
  } cases[] = {
      {WM_SIZE, SIZE_RESTORED, "put_Bounds"},
      {WM_SIZE, SIZE_MINIMIZED, nullptr},  // keeps its size while minimized
      {WM_MOVE, 0, "NotifyParentWindowPositionChanged"},
      {WM_MOVING, 0, "NotifyParentWindowPositionChanged"},
      {WM_SETFOCUS, 0, "MoveFocus"},
      {WM_ENTERSIZEMOVE, 0, "MoveFocus"},
  };
  for (const auto& c : cases) {
    runtime().calls.clear();
    RECT moving{};
    // SendMessageW returns after the parent has handled the message, so the calls can be checked
    // straight away. WM_MOVING carries a pointer to the drag rectangle, which a handler may read
    // or write, hence the real RECT.
    SendMessageW(parent, c.message, c.wparam, c.message == WM_MOVING ? reinterpret_cast<LPARAM>(&moving) : 0);
    // The whole list is compared, so a second call for the same message fails too.
    EXPECT_EQ(runtime().calls, c.call ? Calls{c.call} : Calls{}) << c.message;
  }
  // A new size reaches the controller and the container.
  SetWindowPos(parent, nullptr, 0, 0, 1200, 800, SWP_NOZORDER | SWP_NOMOVE);
  // The 1200 x 800 above includes the frame, so the expected size is read back from the parent
  // rather than written down.
  RECT client{}, inner{};
  GetClientRect(parent, &client);
  GetClientRect(runtime().controller_window, &inner);
  EXPECT_TRUE(EqualRect(&*runtime().bounds, &client));
  EXPECT_TRUE(EqualRect(&inner, &client));
}

}  // namespace
}  // namespace vexa
