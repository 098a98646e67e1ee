// What the player is told when the game cannot start or has to close, and
// which failures mean a missing runtime.

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/failure_notice.h"
#include "platform/win32/toolkit.h"
#include "platform/win32/utf.h"
#include "platform/win32/windows_version.h"

namespace vexa {
namespace {

// The call and the result decide together: file-not-found counts as a missing runtime from the
// factory call but not from a later one.
TEST(FailureNotice, AMissingRuntimeOrLoaderOffersTheDownloadPage) {
  struct Case {
    std::string_view call;
    HRESULT result;
    bool missing;
    const char* why;
  } cases[] = {
      {win32::kFactoryCall, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), true, "the loader finds no runtime"},
      {win32::kLoadLoaderCall, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), true, "no loader beside the game"},
      {win32::kFindFactoryCall, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), true, "a loader without the factory"},
      {win32::kFactoryCall, E_ACCESSDENIED, false, "a runtime that refuses the user-data folder"},
      {"CreateCoreWebView2ControllerWithOptions", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), false,
       "the same code from a later call"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::runtime_missing(c.call, c.result), c.missing) << c.why;
    // Built from the same pair as the check above, so the download offer and the wording must both
    // agree with runtime_missing.
    const win32::Notice notice = win32::start_failure_notice(c.call, c.result);
    EXPECT_EQ(notice.offer_runtime_download, c.missing) << c.why;
    EXPECT_EQ(notice.text.find(L"Microsoft Edge WebView2 Runtime, which is not installed") != std::wstring::npos,
              c.missing)
        << c.why;
  }
}

TEST(FailureNotice, AnyOtherFailureNamesTheCallAndTheSystemMessage) {
  const win32::Notice notice = win32::start_failure_notice("CreateCoreWebView2ControllerWithOptions", E_ACCESSDENIED);
  // The system message depends on the language of Windows, so the expected text is put together at
  // run time and not written out.
  const std::wstring expected = L"CreateCoreWebView2ControllerWithOptions failed: " +
                                win32::widen(win32::system_message(static_cast<DWORD>(E_ACCESSDENIED))) +
                                L" (0x80070005)";
  EXPECT_NE(notice.text.find(expected), std::wstring::npos) << win32::narrow(notice.text);
  // rfind from position 0 can match only at the very start, which makes this a starts-with check.
  EXPECT_EQ(notice.text.rfind(L"Vexa Zuzorev could not start.", 0), 0u);
}

// Closing is not a start failure, so the notice never offers the download; the reason passed in
// must appear word for word after the opening.
TEST(FailureNotice, ClosingSaysWhatHappenedAndThatProgressIsKept) {
  const win32::Notice notice = win32::closing_notice("the page stopped");
  EXPECT_FALSE(notice.offer_runtime_download);
  EXPECT_EQ(notice.text.rfind(L"Vexa Zuzorev has to close: the page stopped.", 0), 0u);
  EXPECT_NE(notice.text.find(L"progress"), std::wstring::npos);
}

// 17762 and 17763 pin the boundary from both sides. An unknown build counts as one without the
// export.
TEST(WindowsVersion, TheDarkModeExportFromBuild17763) {
  struct Case {
    std::optional<DWORD> build;
    bool has;
  } cases[] = {{std::nullopt, false}, {7601, false}, {17134, false}, {17762, false}, {17763, true}, {22631, true}};
  // value_or(0) serves the failure message only; the function itself gets the empty optional.
  for (const auto& c : cases) EXPECT_EQ(win32::has_dark_mode_export(c.build), c.has) << c.build.value_or(0);
  EXPECT_TRUE(win32::windows_build().has_value());  // RtlGetVersion answers on every system the game runs on
}

}  // namespace
}  // namespace vexa
