#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scheme/transport.h"
#include "scheme/vexa_scheme.h"

namespace vexa {
namespace {

using namespace std::string_literals;

TEST(MakeRequest, CarriesMethodUriEveryHeaderAndTheBody) {
  std::vector<HeaderView> headers{{"Accept", "text/html"}, {"X-Custom", "a\tb"}, {"Accept", "*/*"}};
  std::vector<std::byte> body{std::byte{0}, std::byte{0xFF}, std::byte{'x'}};
  auto request = make_request(kAssetScheme, "POST", "vexa://localhost/game.js?v=2", headers, body);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->uri, "vexa://localhost/game.js?v=2");
  ASSERT_EQ(request->headers.size(), 3u);  // repeats kept, in order
  EXPECT_EQ(request->headers[1].name, "X-Custom");
  EXPECT_EQ(request->headers[1].value, "a\tb");
  EXPECT_EQ(request->headers[2].value, "*/*");
  EXPECT_EQ(request->body, body);
}

TEST(MakeRequest, RejectsWhatTheRequestValueCannotHold) {
  struct Case {
    std::string method;
    std::string uri;
    std::vector<HeaderView> headers;
    bool ok;
    const char* why;
  } cases[] = {
      {"GET", "vexa://localhost/index.html", {}, true, "plain load"},
      {"GET", "VEXA://localhost/", {}, true, "scheme names ignore case"},
      {"GET", "vexa://localhost", {}, true, "no path"},
      {"PROPFIND", "vexa://x/y", {}, true, "any token method"},
      {"", "vexa://localhost/", {}, false, "no method"},
      {"GE T", "vexa://localhost/", {}, false, "space in method"},
      {"GET\n", "vexa://localhost/", {}, false, "line feed in method"},
      {"G(ET", "vexa://localhost/", {}, false, "separator in method"},
      {"GET", "", {}, false, "no address"},
      {"GET", "vexa://", {}, false, "no host"},
      {"GET", "vexa:///index.html", {}, false, "empty host"},
      {"GET", "vexa:/index.html", {}, false, "no authority"},
      {"GET", "http://localhost/index.html", {}, false, "another scheme"},
      {"GET", "vexa://localhost/a b", {}, false, "space in address"},
      {"GET", "vexa://localhost/\x7f", {}, false, "DEL in address"},
      {"GET", "vexa://localhost/\xc3\xa9", {}, false, "raw non-ASCII in address"},
      {"GET", "vexa://localhost/" + std::string(kMaxUriLength, 'a'), {}, false, "address too long"},
      {"GET", "vexa://localhost/", {{"", "x"}}, false, "empty header name"},
      {"GET", "vexa://localhost/", {{"Bad Name", "x"}}, false, "space in header name"},
      {"GET", "vexa://localhost/", {{"X:Y", "x"}}, false, "colon in header name"},
      {"GET", "vexa://localhost/", {{"X", "a\r\nInjected: 1"}}, false, "CR LF in header value"},
      {"GET", "vexa://localhost/", {{"X", "a\0b"s}}, false, "NUL in header value"},
      {"GET", "vexa://localhost/", {{"X", "a\x7f"}}, false, "DEL in header value"},
      {"GET", "vexa://localhost/", {{"X", ""}}, true, "empty header value"},
      {"GET", "vexa://localhost/", {{"X", "caf\xc3\xa9"}}, true, "obsolete text in a value passes"},
  };
  for (const auto& c : cases) {
    auto request = make_request(kAssetScheme, c.method, c.uri, c.headers, {});
    EXPECT_EQ(request.has_value(), c.ok) << c.why;
  }
  // The longest address still accepted.
  std::string longest = "vexa://h/" + std::string(kMaxUriLength - 9, 'a');
  EXPECT_TRUE(make_request(kAssetScheme, "GET", longest, {}, {}));
}

TEST(MakeRequest, AcceptsTheSchemeItServesAndNoOther) {
  // A second registration, as a web view with two schemes has: each request
  // is converted for the scheme it arrived under.
  constexpr std::string_view kSecond = "vexa-tools";
  struct Case {
    std::string_view scheme;
    std::string_view uri;
    bool ok;
    const char* why;
  } cases[] = {
      {kSecond, "vexa-tools://localhost/x.json", true, "the second scheme's own address"},
      {kSecond, "VEXA-TOOLS://localhost/", true, "scheme names ignore case"},
      {kSecond, "vexa://localhost/index.html", false, "the first scheme's address"},
      {kAssetScheme, "vexa-tools://localhost/x.json", false, "the second scheme's address"},
      {kAssetScheme, "vexa://localhost/index.html", true, "the first scheme unchanged"},
      {kSecond, "vexa-tool://localhost/", false, "a prefix of the name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(make_request(c.scheme, "GET", c.uri, {}, {}).has_value(), c.ok) << c.why;
  }
}

TEST(ResponseHead, StandardReasonPhraseForTheStatus) {
  struct Case {
    std::uint16_t status;
    std::string_view reason;
  } cases[] = {
      {200, "OK"},
      {404, "Not Found"},
      {400, "Bad Request"},
      {500, "Internal Server Error"},
      {299, "OK"},  // a code without a phrase
      {999, "OK"},
  };
  for (const auto& c : cases) {
    HttpResponse response{.status = c.status, .content_type = "text/plain", .body = {}};
    auto head = response_head(response);
    EXPECT_EQ(head.status, c.status);
    EXPECT_EQ(head.reason, c.reason) << c.status;
  }
}

TEST(ResponseHead, DropsHeadersWithBytesOutsidePrintableAscii) {
  struct Case {
    std::string value;
    bool kept;
    const char* why;
  } cases[] = {
      {"text/html", true, "plain"},
      {"text/plain;\tcharset=utf-8", true, "tab allowed"},
      {"", true, "empty value"},
      {"text/html\r\nSet-Cookie: a=b", false, "CR LF"},
      {"text/h\x01tml", false, "control byte"},
      {"text/html\x7f", false, "DEL"},
      {"text/caf\xc3\xa9", false, "non-ASCII"},
      {"text\0html"s, false, "NUL"},
  };
  for (const auto& c : cases) {
    HttpResponse response{.status = 200, .content_type = c.value, .body = {}};
    auto head = response_head(response);
    ASSERT_EQ(head.headers.size(), c.kept ? 1u : 0u) << c.why;
    EXPECT_EQ(head.content_type, c.kept ? std::string_view(c.value) : std::string_view()) << c.why;
    if (c.kept) {
      EXPECT_EQ(head.headers[0].name, "Content-Type");
    }
  }
}

TEST(ResponseHead, ServedPageKeepsContentTypeAndBodyView) {
  HttpRequest request;
  request.uri = std::string(kStartAddress);
  HttpResponse response = serve_asset(request);
  auto head = response_head(response);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.reason, "OK");
  EXPECT_EQ(head.content_type, "text/html");
  EXPECT_FALSE(response.body.empty());
}

TEST(RefusalHead, StatusAndPhraseWithoutHeaders) {
  const std::pair<std::uint16_t, std::string_view> cases[] = {{kBadRequest, "Bad Request"},
                                                               {kPayloadTooLarge, "Payload Too Large"}};
  for (const auto& [status, reason] : cases) {
    auto head = refusal_head(status);
    EXPECT_EQ(head.status, status);
    EXPECT_EQ(head.reason, reason);
    EXPECT_TRUE(head.headers.empty());
    EXPECT_TRUE(head.content_type.empty());
  }
}

TEST(HeaderCharacterClasses, TokensAndValues) {
  EXPECT_TRUE(is_token("!#$%&'*+-.^_`|~09azAZ"));
  for (char c : std::string_view("\"(),/:;<=>?@[\\]{} \t")) {
    EXPECT_FALSE(is_token(std::string(1, c))) << int(c);
  }
  EXPECT_TRUE(is_sendable_header_value(" ~\t"));
  EXPECT_FALSE(is_sendable_header_value("\x80"));
  EXPECT_TRUE(is_request_header_value("\x80\xff"));
  EXPECT_FALSE(is_request_header_value("\x1f"));
}

TEST(DeclaresBodyOverCap, OnlyAReadableLengthOverTheCap) {
  const std::string at = std::to_string(kMaxBodyBytes), over = std::to_string(kMaxBodyBytes + 1);
  const std::string huge(40, '9');  // far past any size type
  struct Case {
    std::vector<HeaderView> headers;
    bool over;
    const char* why;
  };
  const Case cases[] = {
      {{}, false, "no length: the body is read and capped as it comes"},
      {{{"Content-Length", at}}, false, "exactly the cap is allowed"},
      {{{"Content-Length", over}}, true, "one byte over"},
      {{{"content-length", over}}, true, "names compare without case"},
      {{{"Content-Length", huge}}, true, "digits that overflow still count as over"},
      {{{"Content-Length", "18446744073709551617"}}, true, "2^64 + 1, which 64-bit digits wrap to 1"},
      {{{"Content-Length", "12x"}}, false, "not a number: left to the read"},
      {{{"Content-Length", ""}}, false, "empty: declares nothing"},
      {{{"Content-Type", over}}, false, "another header's digits"},
      {{{"Accept", "*/*"}, {"Content-Length", over}}, true, "the length after other headers"},
  };
  for (const auto& c : cases) EXPECT_EQ(declares_body_over_cap(c.headers), c.over) << c.why;
}

}  // namespace
}  // namespace vexa
