#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "serve/request_head.h"

namespace vexa {
namespace {

using namespace std::string_literals;

// The status a head is refused with, or 0 when it parses.
std::uint16_t refusal(const std::string& head) {
  auto parsed = parse_request_head(head);
  const auto* status = std::get_if<std::uint16_t>(&parsed);
  return status ? *status : 0;
}

TEST(ParseRequestHead, KeepsMethodTargetHeadersAndLength) {
  auto parsed = parse_request_head("POST /game.js?v=2 HTTP/1.1\r\nHost: x\r\nX-A:  a\tb \r\nContent-Length: 5\r\n\r\n");
  ASSERT_TRUE(std::holds_alternative<RequestHead>(parsed));
  const auto& head = std::get<RequestHead>(parsed);
  EXPECT_EQ(head.method, "POST");
  EXPECT_EQ(head.target, "/game.js?v=2");
  ASSERT_EQ(head.headers.size(), 3u);
  EXPECT_EQ(head.headers[1].name, "X-A");
  EXPECT_EQ(head.headers[1].value, "a\tb");  // surrounding blanks trimmed, inner tab kept
  EXPECT_EQ(head.content_length, 5u);
}

TEST(ParseRequestHead, RefusesWhatCannotBeServedSafely) {
  const std::string max = std::to_string(kMaxRequestBody);
  const std::string over = std::to_string(kMaxRequestBody + 1);
  const std::string get = "GET / HTTP/1.1\r\nHost: a\r\n";  // a valid start for the header cases
  struct Case {
    std::string head;
    std::uint16_t status;
    const char* why;
  } cases[] = {
      {get + "\r\n", 0, "plain"},
      {"HEAD / HTTP/1.1\r\nHost: a\r\n\r\n", 0, "HEAD"},
      {"POST / HTTP/1.1\r\nHost: a\r\n\r\n", 0, "POST"},
      {"GET / HTTP/1.0\r\n\r\n", 0, "HTTP/1.0 needs no Host"},
      {"GET / HTTP/1.1\r\nHost:\r\n\r\n", 0, "empty Host (a target without authority)"},
      {"GET / HTTP/1.1\r\nhost: 127.0.0.1:8080\r\n\r\n", 0, "address and port"},
      {"GET / HTTP/1.1\r\nHost: [::1]:80\r\n\r\n", 0, "IPv6 literal"},
      {get + "Content-Length: " + max + "\r\n\r\n", 0, "the largest body"},
      {get + "Content-Length: 0\r\n\r\n", 0, "zero length"},
      {get + "X:\r\n\r\n", 0, "empty value"},
      {get + "Expect: 100-Continue\r\n\r\n", 0, "100-continue, any case"},
      {"GET / HTTP/1.0\r\nExpect: tea\r\n\r\n", 0, "HTTP/1.0 expectations are ignored"},
      {"GET / HTTP/1.1\r\n\r\n", 400, "HTTP/1.1 without Host"},
      {"GET / HTTP/1.1\r\nHost: a\r\nHost: a\r\n\r\n", 400, "two Host lines"},
      {"GET / HTTP/1.0\r\nHost: a\r\nhost: b\r\n\r\n", 400, "two Host lines in HTTP/1.0"},
      {"GET / HTTP/1.1\r\nHost: a b\r\n\r\n", 400, "blank inside Host"},
      {"GET / HTTP/1.1\r\nHost: a/b\r\n\r\n", 400, "path in Host"},
      {"GET / HTTP/1.1\r\nHost: user@a\r\n\r\n", 400, "user info in Host"},
      {"GET / HTTP/1.1\r\nHost: a:8x\r\n\r\n", 400, "port not digits"},
      {"GET / HTTP/1.1\r\nHost: [::1\r\n\r\n", 400, "unclosed IPv6 literal"},
      {get + "Content-Length: -5\r\n\r\n", 400, "negative length"},
      {get + "Content-Length: 18446744073709551615\r\n\r\n", 413, "2^64-1: well formed, too large"},
      {get + "Content-Length: 18446744073709551617\r\n\r\n", 413, "2^64+1, which 64-bit digits wrap to 1"},
      {get + "Content-Length: 99999999999999999999999999\r\n\r\n", 413, "past any integer"},
      {get + "Content-Length: " + over + "\r\n\r\n", 413, "one byte over the cap"},
      {get + "Content-Length: 12abc\r\n\r\n", 400, "not a number"},
      {get + "Content-Length: 0x10\r\n\r\n", 400, "hex"},
      {get + "Content-Length: +5\r\n\r\n", 400, "sign"},
      {get + "Content-Length: 5, 5\r\n\r\n", 400, "list"},
      {get + "Content-Length:\r\n\r\n", 400, "empty length"},
      {get + "Content-Length: 5\r\ncontent-length: 5\r\n\r\n", 400, "repeated length"},
      {get + "Transfer-Encoding: chunked\r\n\r\n", 411, "chunked body"},
      {get + "Content-Length: 3\r\nTransfer-Encoding: gzip\r\n\r\n", 411, "any transfer coding"},
      {get + "Expect: 100-continue\r\nContent-Length: " + over + "\r\n\r\n", 413, "too large before continuing"},
      {get + "Expect: tea\r\n\r\n", 417, "unknown expectation"},
      {get + "Expect: 100-continue, tea\r\n\r\n", 417, "one unknown member"},
      {"NOT A REQUEST\r\n\r\n", 400, "no version"},
      {"GET /\r\n\r\n", 400, "HTTP/0.9 line"},
      {"GET / HTTP/2.0\r\nHost: a\r\n\r\n", 505, "HTTP/2 in an HTTP/1 line"},
      {"GET / HTTP/1.9\r\nHost: a\r\n\r\n", 505, "a minor version not spoken"},
      {"GET / HTTP/1.10\r\nHost: a\r\n\r\n", 400, "two-digit minor version"},
      {"GET / http/1.1\r\nHost: a\r\n\r\n", 400, "version in small letters"},
      {"get / HTTP/1.1\r\nHost: a\r\n\r\n", 501, "methods are case-sensitive"},
      {"BREW / HTTP/1.1\r\nHost: a\r\n\r\n", 501, "unknown method"},
      {"PUT / HTTP/1.1\r\nHost: a\r\n\r\n", 501, "a method not served"},
      {"OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n", 501, "OPTIONS not served"},
      {"GET / HTTP/1.1 x\r\n\r\n", 400, "text after the version"},
      {"GET  / HTTP/1.1\r\n\r\n", 400, "empty target"},
      {"G(T / HTTP/1.1\r\n\r\n", 400, "separator in method"},
      {"GET /a\x7f HTTP/1.1\r\n\r\n", 400, "DEL in target"},
      {"GET /\xc3\xa9 HTTP/1.1\r\n\r\n", 400, "raw non-ASCII target"},
      {"\r\nGET / HTTP/1.1\r\n\r\n", 400, "blank line first"},
      {get + "NoColon\r\n\r\n", 400, "header without colon"},
      {get + "Name : v\r\n\r\n", 400, "blank before the colon"},
      {get + "A: b\r\n folded\r\n\r\n", 400, "obsolete folding"},
      {get + "A: b\nC: d\r\n\r\n", 400, "bare LF inside a line"},
      {get + "A: b\0c\r\n\r\n"s, 400, "NUL in a value"},
      {"GET / HTTP/1.1\r\n", 400, "incomplete head"},
      {get + "X: " + std::string(kMaxRequestHead, 'a') + "\r\n\r\n", 431, "head too long"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.head), c.status) << c.why;
}

// A complete head of exactly `size` bytes, padded in one header's value.
std::string head_of_size(std::size_t size) {
  const std::string start = "GET / HTTP/1.1\r\nHost: a\r\nX: ";
  return start + std::string(size - start.size() - 4, 'a') + "\r\n\r\n";
}

TEST(RequestHeadLimit, TakesAHeadOfExactlyTheLimitAndRefusesOneByteMore) {
  const std::string at = head_of_size(kMaxRequestHead);
  const std::string over = head_of_size(kMaxRequestHead + 1);
  EXPECT_EQ(refusal(at), 0) << "at the limit";
  EXPECT_EQ(refusal(over), kHeadTooLarge) << "one byte past it";

  EXPECT_EQ(scan_head(at).end, kMaxRequestHead) << "at the limit";
  EXPECT_EQ(scan_head(at).refusal, 0) << "at the limit";
  EXPECT_EQ(scan_head(over).refusal, kHeadTooLarge) << "one byte past it";
  const std::string_view last_byte_to_come = std::string_view(at).substr(0, kMaxRequestHead - 1);
  EXPECT_EQ(scan_head(last_byte_to_come).refusal, 0) << "one byte short, which may still end the head at the limit";
  EXPECT_EQ(scan_head(std::string_view(over).substr(0, kMaxRequestHead)).refusal, kHeadTooLarge)
      << "at the limit without its end, which can only come past it";
}

TEST(ParseRequestHead, NotesAnExpectedContinueInHttp11Only) {
  const auto expects = [](const std::string& head) {
    return std::get<RequestHead>(parse_request_head(head)).expects_continue;
  };
  EXPECT_TRUE(expects("POST / HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n"));
  EXPECT_FALSE(expects("POST / HTTP/1.1\r\nHost: a\r\nExpect: , \r\nContent-Length: 3\r\n\r\n")) << "empty list";
  EXPECT_FALSE(expects("POST / HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n"));
}

TEST(ScanHead, FindsTheEndOrRefusesAsSoonAsNoByteCanMendTheHead) {
  const std::string get = "GET / HTTP/1.1\r\nHost: a\r\n";
  struct Case {
    std::string data;
    std::size_t end;
    std::uint16_t refusal;
    const char* why;
  } cases[] = {
      {get + "\r\nbody", get.size() + 2, 0, "complete, body after it"},
      {get, std::string::npos, 0, "header lines still coming"},
      {"GET / HT", std::string::npos, 0, "request line still coming"},
      {"", std::string::npos, 0, "nothing yet"},
      {"GET / HTTP/1.1\n", std::string::npos, 400, "bare LF ends the request line"},
      {get + "A: b\n", std::string::npos, 400, "bare LF ends a header line"},
      {"GET / HTTP/1.1\nHost: a\n\n", std::string::npos, 400, "a head in bare LFs"},
      {"\n", std::string::npos, 400, "a bare LF first"},
      {"NOT A REQUEST\r\n", std::string::npos, 400, "bad request line, before the blank line"},
      {"GET / HTTP/1.9\r\n", std::string::npos, 505, "unsupported version, before the blank line"},
      {"get / HTTP/1.1\r\n", std::string::npos, 501, "method not served, before the blank line"},
      {"\r\n", std::string::npos, 400, "empty request line"},
      {"GET / HTTP/1.1\r\n" + std::string(kMaxRequestHead, 'a'), std::string::npos, 431, "past the limit, no end"},
      {get + "X: " + std::string(kMaxRequestHead, 'a') + "\r\n\r\n", get.size() + kMaxRequestHead + 7, 431,
       "ends past the limit"},
  };
  for (const auto& c : cases) {
    const HeadScan scan = scan_head(c.data);
    EXPECT_EQ(scan.end, c.end) << c.why;
    EXPECT_EQ(scan.refusal, c.refusal) << c.why;
  }
}

TEST(ScanHead, ScansOnlyFromWhereItLeftOff) {
  const std::string data = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  // Byte by byte, as a slow client sends it: the end is found on the last byte and never before.
  for (std::size_t size = 1; size <= data.size(); ++size) {
    const HeadScan scan = scan_head(std::string_view(data).substr(0, size), size - 1);
    EXPECT_EQ(scan.refusal, 0) << size;
    EXPECT_EQ(scan.end, size == data.size() ? data.size() : std::string::npos) << size;
  }
  EXPECT_EQ(scan_head("NOT A REQUEST\r\nHost: a\r\n", 16).refusal, 0) << "a request line already passed is not looked at again";
}

TEST(ToRequest, CarriesTheHeadAndTheBody) {
  auto head = std::get<RequestHead>(parse_request_head("POST /x HTTP/1.1\r\nHost: a\r\nA: 1\r\nContent-Length: 2\r\n\r\n"));
  const std::byte body[] = {std::byte{'o'}, std::byte{'k'}};
  const HttpRequest request = to_request(std::move(head), body);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.uri, "/x");
  ASSERT_EQ(request.headers.size(), 3u);
  EXPECT_EQ(request.headers[1].name, "A");
  EXPECT_EQ(request.body, std::vector<std::byte>(std::begin(body), std::end(body)));
}

}  // namespace
}  // namespace vexa
