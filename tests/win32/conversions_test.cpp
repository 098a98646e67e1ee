// The Windows backend's pure conversions: address forms, requests and
// responses, the language tag, the title-bar decision, sizes and paths.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/address.h"
#include "platform/win32/appearance.h"
#include "platform/win32/download_path.h"
#include "platform/win32/language.h"
#include "platform/win32/resource_conversion.h"
#include "platform/win32/utf.h"
#include "scheme/http.h"
#include "scheme/transport.h"
#include "scheme/vexa_scheme.h"

namespace vexa::win32 {
namespace {

// Fills the handler slot a registration needs. The table below goes only to web_address in these
// tests, so no request is ever answered through it.
HttpResponse no_answer(const HttpRequest&) noexcept { return {}; }

// One registered scheme is enough: in the address cases "vexa" is the name to rewrite and "https"
// the one to leave alone.
const SchemeRegistration kSchemes[] = {{"vexa", no_answer}};

TEST(Address, StartAddressTakesTheHttpFormOfItsScheme) {
  struct Case {
    std::string_view address;
    std::string_view expected;
  } cases[] = {
      {"vexa://localhost/index.html", "http://vexa.localhost/index.html"},
      {"vexa://localhost/?next=vexa://localhost/a", "http://vexa.localhost/?next=http://vexa.localhost/a"},  // every one
      {"https://example.com/vexa://x", "https://example.com/vexa://x"},  // not a registered scheme: unchanged
      {"VEXA://localhost/", "VEXA://localhost/"},                        // scheme names compare exactly
      {"index.html", "index.html"},                                      // no "://" at all
  };
  for (const auto& c : cases) EXPECT_EQ(web_address(c.address, kSchemes), c.expected) << c.address;
  // The wildcard follows the dot directly, so the filter covers any host. That agrees with the
  // mapping back, where the host plays no part.
  EXPECT_EQ(resource_filter("vexa"), "http://vexa.*");
}

TEST(Address, HttpFormMapsBackToTheScheme) {
  struct Case {
    std::string_view web;
    std::optional<std::string> expected;
  } cases[] = {
      {"http://vexa.localhost/style.css", "vexa://localhost/style.css"},
      {"HTTP://VEXA.localhost/a?b", "vexa://localhost/a?b"},  // the runtime may report any case
      {"http://vexa.other/x", "vexa://other/x"},               // the host plays no part
      {"https://vexa.localhost/x", std::nullopt},              // https is not the scheme's form
      {"http://vexalocalhost/x", std::nullopt},                // no dot after the scheme name
      {"http://example.com/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scheme_address(c.web, "vexa"), c.expected) << c.web;
}

// What the request handler does with the runtime's address: the http form
// back to the scheme's own, then the transport's checks on that.
TEST(ResourceConversion, OnlyAWellFormedSchemeAddressReachesTheHandler) {
  struct Case {
    std::string_view web;
    // No value means the address must not become a request at all, whichever of the two steps
    // turns it down.
    std::optional<std::string_view> uri;
    const char* why;
  } cases[] = {
      {"http://vexa.localhost/game.js?v=2", "vexa://localhost/game.js?v=2", "query kept"},
      {"HTTP://Vexa.localhost/a", "vexa://localhost/a", "the runtime may report any case"},
      {"http://vexa./x", std::nullopt, "no host after the scheme"},
      {"http://vexa.localhost/a b", std::nullopt, "a space in the address"},
      {"http://example.com/", std::nullopt, "not the scheme's address"},
  };
  for (const auto& c : cases) {
    const auto uri = scheme_address(c.web, "vexa");
    // An address that did not map back has nothing to dereference, so it counts as a refusal
    // without make_request being called.
    const auto request = uri ? make_request("vexa", "GET", *uri, {}, {}) : std::nullopt;
    // Has to be an ASSERT: a request where none was expected would make the next check dereference
    // an empty c.uri. A mismatch therefore ends the test at that row.
    ASSERT_EQ(request.has_value(), c.uri.has_value()) << c.why;
    if (request) {
      EXPECT_EQ(request->uri, *c.uri) << c.why;
    }
  }
}

// Only the name is lowered; the value keeps its case. Each header ends in a newline, the last one
// too, and an empty value still leaves "a: " with its space. No headers give an empty string, not
// a lone newline.
TEST(ResourceConversion, HeaderBlockHasOneLowerCaseLineEach) {
  const HeaderView one[] = {{"Content-Type", "text/html"}};
  EXPECT_EQ(header_block(one), "content-type: text/html\n");
  const HeaderView two[] = {{"X-Mixed-CASE", "Keep Value"}, {"a", ""}};
  EXPECT_EQ(header_block(two), "x-mixed-case: Keep Value\na: \n");
  EXPECT_EQ(header_block({}), "");
}

TEST(ResourceConversion, ResponseHeadGivesStatusReasonAndSendableHeaders) {
  const std::string_view body = "<!doctype html>";
  // as_bytes only views the characters; they belong to a string literal, so the view stays valid
  // for the whole test.
  HttpResponse page{200, "text/html", std::as_bytes(std::span(body.data(), body.size()))};
  ResponseHead head = response_head(page);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.reason, "OK");
  EXPECT_EQ(header_block(head.headers), "content-type: text/html\n");

  HttpResponse control{200, "text/html\x01", {}};  // a control byte: the header is left out
  EXPECT_EQ(header_block(response_head(control).headers), "");

  struct Case {
    std::uint16_t status;
    std::string_view reason;
  } reasons[] = {{200, "OK"}, {404, "Not Found"}, {400, "Bad Request"}, {299, "OK"} /* no standard phrase */};
  // Content type and body are empty, so the rows differ in nothing but the status.
  for (const auto& c : reasons) EXPECT_EQ(response_head({c.status, "", {}}).reason, c.reason) << c.status;
  EXPECT_EQ(refusal_head(kBadRequest).reason, "Bad Request");
  // A refusal carries a status and its phrase alone, with no content type to describe a body.
  EXPECT_TRUE(refusal_head(kPayloadTooLarge).headers.empty());
}

// A LANGID packs the primary language in its low ten bits and the sublanguage above them. US
// English is 1 << 10 | 9 = 0x0409 and gives "en-US"; a neutral sublanguage is 0, so French gives
// "fr" with no region.
TEST(Language, TagFromTheUiLanguage) {
  struct Case {
    LANGID language;
    std::wstring_view expected;
  } cases[] = {
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), L"en-US"},
      {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_AUSTRIAN), L"de-AT"},
      {MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN), L"pt-BR"},
      {MAKELANGID(LANG_FRENCH, SUBLANG_NEUTRAL), L"fr"},  // neutral names allowed
      {0x7FFF, L""},                                     // no such language: the runtime's default
  };
  for (const auto& c : cases) EXPECT_EQ(language_tag(c.language), c.expected) << c.language;
}

TEST(Appearance, DarkTitleBarOnlyForDarkAppsWithoutHighContrast) {
  struct Case {
    // Empty when the setting has no value, which is a different case from a stored 0.
    std::optional<DWORD> apps_use_light_theme;
    bool high_contrast;
    bool dark;
  } cases[] = {
      {0, false, true},
      {0, true, false},             // high contrast wins
      {1, false, false},
      {std::nullopt, false, false}, // no value: light
      {2, false, false},            // only 0 selects dark
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dark_title_bar(c.apps_use_light_theme, c.high_contrast), c.dark)
        << c.apps_use_light_theme.value_or(99) << " " << c.high_contrast;
  }
}

// Either the parameter or the area name can be enough to signal a change. The name may be null, as
// in both SPI rows, so theme_changed has to cope with that before it compares text.
TEST(Appearance, OnlyTheAppThemeOrHighContrastIsReadAgain) {
  struct Case {
    WPARAM wparam;
    const wchar_t* area;
    bool changed;
    const char* why;
  } cases[] = {
      {0, L"ImmersiveColorSet", true, "the app theme"},
      {SPI_SETHIGHCONTRAST, nullptr, true, "high contrast on or off"},
      {0, L"immersivecolorset", false, "the name is compared exactly"},
      {SPI_SETWORKAREA, nullptr, false, "the work area"},
      {0, L"Environment", false, "another area"},
  };
  for (const auto& c : cases) EXPECT_EQ(theme_changed(c.wparam, c.area), c.changed) << c.why;
}

// 96 dpi is a scale of one, so the result is logical * dpi / 96: 1280 at 144 gives 1920. The row
// with 3 is the one that tells rounding from truncation, as cutting 4.5 would give 4.
TEST(Appearance, LogicalUnitsScaleToTheNearestPixel) {
  struct Case {
    int logical;
    UINT dpi;
    int expected;
  } cases[] = {{1280, 96, 1280}, {720, 96, 720}, {1280, 144, 1920}, {720, 144, 1080}, {900, 120, 1125},
               {561, 120, 701} /* 701.25 */, {559, 168, 978} /* 978.25 */, {3, 144, 5} /* 4.5 rounds up */};
  for (const auto& c : cases) EXPECT_EQ(physical(c.logical, c.dpi), c.expected) << c.logical << "@" << c.dpi;
}

TEST(DownloadPath, ExtendedLengthPrefixIsDropped) {
  struct Case {
    std::wstring_view path;
    std::wstring_view expected;
  } cases[] = {
      {L"\\\\?\\C:\\Users\\p\\Downloads\\setup.exe", L"C:\\Users\\p\\Downloads\\setup.exe"},
      {L"\\\\?\\UNC\\server\\share\\a.zip", L"\\\\server\\share\\a.zip"},
      {L"C:\\Downloads\\a.zip", L"C:\\Downloads\\a.zip"},
      {L"\\\\?\\Volume{1b3b}\\a.zip", L"\\\\?\\Volume{1b3b}\\a.zip"},  // no plain form
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_path(c.path), c.expected);
}

TEST(Utf, RoundTripsAndReplacesIllFormedText) {
  const std::string text = "Vexa \xC3\xBC \xF0\x9F\x8E\xAE";  // u-umlaut, a game controller
  // The second character lies beyond U+FFFF, so it takes four bytes in UTF-8 and two wchar_t units
  // on Windows. The round trip below would break if the surrogate pair were converted one unit at
  // a time.
  EXPECT_EQ(widen(text), L"Vexa \u00FC \U0001F3AE");
  EXPECT_EQ(narrow(widen(text)), text);
  // 0xFF cannot occur in UTF-8, so it becomes the replacement character U+FFFD.
  EXPECT_EQ(widen("\xFF"), L"\uFFFD");
  // Half a surrogate pair has no UTF-8 form; the three expected bytes are U+FFFD encoded.
  EXPECT_EQ(narrow(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(widen(""), L"");
}

}  // namespace
}  // namespace vexa::win32
