#include "serve/request_head.h"

#include <algorithm>

#include "text/ascii.h"

namespace vexa {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

bool is_target_char(char ch) noexcept {
  const auto c = static_cast<unsigned char>(ch);
  return c > 0x20 && c < 0x7F;
}

// "HTTP/1.0" or "HTTP/1.1" and other 1.x minors.
bool is_http1(std::string_view version) noexcept {
  return version.size() == 8 && version.starts_with("HTTP/1.") && version[7] >= '0' && version[7] <= '9';
}

std::string_view trim_blanks(std::string_view text) noexcept {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Plain decimal digits; values over kMaxRequestBody stop early at kMaxRequestBody + 1.
bool parse_length(std::string_view text, std::size_t& length) noexcept {
  if (text.empty()) return false;
  length = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    if (length <= kMaxRequestBody) length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  length = std::min(length, kMaxRequestBody + 1);
  return true;
}

}  // namespace

std::size_t find_head_end(std::string_view data, std::size_t from) noexcept {
  const std::size_t at = data.find(kHeadEnd, from);
  return at == std::string_view::npos ? at : at + kHeadEnd.size();
}

std::variant<RequestHead, std::uint16_t> parse_request_head(std::string_view head) {
  if (head.size() > kMaxRequestHead) return kHeadTooLarge;
  if (!head.ends_with(kHeadEnd)) return kBadRequest;
  head.remove_suffix(kLineEnd.size());  // every line now ends with "\r\n"

  auto next_line = [&head]() {
    const std::size_t end = head.find(kLineEnd);
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end + kLineEnd.size());
    return line;
  };

  RequestHead result;
  const std::string_view request_line = next_line();
  const std::size_t first = request_line.find(' ');
  const std::size_t second = request_line.find(' ', first == std::string_view::npos ? first : first + 1);
  if (second == std::string_view::npos) return kBadRequest;
  const std::string_view method = request_line.substr(0, first);
  const std::string_view target = request_line.substr(first + 1, second - first - 1);
  if (!is_token(method) || target.empty() || !std::all_of(target.begin(), target.end(), is_target_char) ||
      !is_http1(request_line.substr(second + 1))) {
    return kBadRequest;
  }
  result.method = method;
  result.target = target;

  bool has_length = false;
  while (!head.empty()) {
    const std::string_view line = next_line();
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return kBadRequest;
    const std::string_view name = line.substr(0, colon);  // a blank before the colon fails here too
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    if (!is_token(name) || !is_request_header_value(value)) return kBadRequest;
    if (equals_ignoring_ascii_case(name, "Transfer-Encoding")) return kLengthRequired;
    if (equals_ignoring_ascii_case(name, "Content-Length")) {
      if (has_length || !parse_length(value, result.content_length)) return kBadRequest;
      has_length = true;
    }
    result.headers.push_back({std::string(name), std::string(value)});
  }
  if (result.content_length > kMaxRequestBody) return kPayloadTooLarge;
  return result;
}

HttpRequest to_request(RequestHead head, std::span<const std::byte> body) {
  HttpRequest request;
  request.method = std::move(head.method);
  request.uri = std::move(head.target);
  request.headers = std::move(head.headers);
  request.body.assign(body.begin(), body.end());
  return request;
}

}  // namespace vexa
