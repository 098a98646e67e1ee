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
  struct Case {
    std::string head;
    std::uint16_t status;
    const char* why;
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", 0, "plain"},
      {"GET / HTTP/1.0\r\nHost: a\r\n\r\n", 0, "HTTP/1.0"},
      {"GET / HTTP/1.1\r\nContent-Length: " + max + "\r\n\r\n", 0, "the largest body"},
      {"GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 0, "zero length"},
      {"GET / HTTP/1.1\r\nX:\r\n\r\n", 0, "empty value"},
      {"GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400, "negative length"},
      {"GET / HTTP/1.1\r\nContent-Length: 18446744073709551615\r\n\r\n", 413, "2^64-1: well formed, too large"},
      {"GET / HTTP/1.1\r\nContent-Length: 99999999999999999999999999\r\n\r\n", 413, "past any integer"},
      {"GET / HTTP/1.1\r\nContent-Length: " + over + "\r\n\r\n", 413, "one byte over the cap"},
      {"GET / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n", 400, "not a number"},
      {"GET / HTTP/1.1\r\nContent-Length: 0x10\r\n\r\n", 400, "hex"},
      {"GET / HTTP/1.1\r\nContent-Length: +5\r\n\r\n", 400, "sign"},
      {"GET / HTTP/1.1\r\nContent-Length: 5, 5\r\n\r\n", 400, "list"},
      {"GET / HTTP/1.1\r\nContent-Length:\r\n\r\n", 400, "empty length"},
      {"GET / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\n", 400, "repeated length"},
      {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411, "chunked body"},
      {"GET / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: gzip\r\n\r\n", 411, "any transfer coding"},
      {"NOT A REQUEST\r\n\r\n", 400, "no version"},
      {"GET /\r\n\r\n", 400, "HTTP/0.9 line"},
      {"GET / HTTP/2.0\r\n\r\n", 400, "another version"},
      {"GET / HTTP/1.1 x\r\n\r\n", 400, "text after the version"},
      {"GET  / HTTP/1.1\r\n\r\n", 400, "empty target"},
      {"G(T / HTTP/1.1\r\n\r\n", 400, "separator in method"},
      {"GET /a\x7f HTTP/1.1\r\n\r\n", 400, "DEL in target"},
      {"GET /\xc3\xa9 HTTP/1.1\r\n\r\n", 400, "raw non-ASCII target"},
      {"\r\nGET / HTTP/1.1\r\n\r\n", 400, "blank line first"},
      {"GET / HTTP/1.1\r\nNoColon\r\n\r\n", 400, "header without colon"},
      {"GET / HTTP/1.1\r\nName : v\r\n\r\n", 400, "blank before the colon"},
      {"GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", 400, "obsolete folding"},
      {"GET / HTTP/1.1\r\nA: b\nC: d\r\n\r\n", 400, "bare LF inside a line"},
      {"GET / HTTP/1.1\r\nA: b\0c\r\n\r\n"s, 400, "NUL in a value"},
      {"GET / HTTP/1.1\r\n", 400, "incomplete head"},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'a') + "\r\n\r\n", 431, "head too long"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.head), c.status) << c.why;
}

TEST(FindHeadEnd, PointsPastTheBlankLine) {
  const std::string data = "GET / HTTP/1.1\r\nA: b\r\n\r\nbody";
  EXPECT_EQ(find_head_end(data), data.size() - 4);
  EXPECT_EQ(find_head_end(data, data.size() - 8), data.size() - 4) << "a search from where the blank line starts";
  EXPECT_EQ(find_head_end(data, data.size() - 7), std::string::npos) << "nothing before `from` is searched";
  EXPECT_EQ(find_head_end("GET / HTTP/1.1\r\n\r"), std::string::npos);
  EXPECT_EQ(find_head_end(""), std::string::npos);
}

TEST(ToRequest, CarriesTheHeadAndTheBody) {
  auto head = std::get<RequestHead>(parse_request_head("PUT /x HTTP/1.1\r\nA: 1\r\nContent-Length: 2\r\n\r\n"));
  const std::byte body[] = {std::byte{'o'}, std::byte{'k'}};
  const HttpRequest request = to_request(std::move(head), body);
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.uri, "/x");
  ASSERT_EQ(request.headers.size(), 2u);
  EXPECT_EQ(request.headers[0].name, "A");
  EXPECT_EQ(request.body, std::vector<std::byte>(std::begin(body), std::end(body)));
}

}  // namespace
}  // namespace vexa
