#include "serve/request_head.h"

#include <algorithm>
#include <array>

#include "text/ascii.h"

namespace vexa {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// The methods the dev server serves; every one gets the same answer.
constexpr std::array<std::string_view, 3> kServedMethods = {"GET", "HEAD", "POST"};

bool is_target_char(char ch) noexcept {
  const auto c = static_cast<unsigned char>(ch);
  return c > 0x20 && c < 0x7F;
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// HTTP-version as HTTP/1.1 writes it: "HTTP/" digit "." digit.
bool is_version(std::string_view version) noexcept {
  return version.size() == 8 && version.starts_with("HTTP/") && is_digit(version[5]) && version[6] == '.' &&
         is_digit(version[7]);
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
    if (!is_digit(c)) return false;
    if (length <= kMaxRequestBody) length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  length = std::min(length, kMaxRequestBody + 1);
  return true;
}

// A Host value: uri-host (an IP literal in brackets or a reg-name, possibly
// empty) and an optional ":" port of digits.
bool is_host(std::string_view value) noexcept {
  constexpr std::string_view kNameChars = "-._~!$&'()*+,;=%";
  constexpr std::string_view kLiteralChars = "-._~!$&'()*+,;=:";
  const auto alnum = [](char c) { return is_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z'); };
  std::string_view host = value;
  std::string_view port;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view literal = host.substr(1, close - 1);
    if (literal.empty() || !std::all_of(literal.begin(), literal.end(), [&](char c) {
          return alnum(c) || kLiteralChars.find(c) != std::string_view::npos;
        })) {
      return false;
    }
    port = host.substr(close + 1);
    if (!port.empty() && !port.starts_with(':')) return false;
    host = {};
  } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    port = host.substr(colon);
    host = host.substr(0, colon);
  }
  if (!port.empty()) port.remove_prefix(1);
  return std::all_of(host.begin(), host.end(),
                     [&](char c) { return alnum(c) || kNameChars.find(c) != std::string_view::npos; }) &&
         std::all_of(port.begin(), port.end(), is_digit);
}

enum class Expectation { None, Continue, Other };

// What an Expect value (a comma-separated list) asks for: Other as soon as
// one member is not "100-continue".
Expectation expectation(std::string_view value) noexcept {
  Expectation result = Expectation::None;
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view member = trim_blanks(value.substr(0, comma));
    if (!member.empty()) {
      if (!equals_ignoring_ascii_case(member, "100-continue")) return Expectation::Other;
      result = Expectation::Continue;
    }
    value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
  }
  return result;
}

struct RequestLine {
  std::string_view method;
  std::string_view target;
  bool http10 = false;
};

// The request line without its line end, or the status to refuse it with.
std::variant<RequestLine, std::uint16_t> parse_request_line(std::string_view line) noexcept {
  const std::size_t first = line.find(' ');
  const std::size_t second = line.find(' ', first == std::string_view::npos ? first : first + 1);
  if (second == std::string_view::npos) return kBadRequest;
  const RequestLine result{line.substr(0, first), line.substr(first + 1, second - first - 1)};
  const std::string_view version = line.substr(second + 1);
  if (!is_token(result.method) || result.target.empty() ||
      !std::all_of(result.target.begin(), result.target.end(), is_target_char) || !is_version(version)) {
    return kBadRequest;
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return kVersionNotSupported;
  if (std::find(kServedMethods.begin(), kServedMethods.end(), result.method) == kServedMethods.end()) {
    return kNotImplemented;
  }
  return RequestLine{result.method, result.target, version == "HTTP/1.0"};
}

}  // namespace

HeadScan scan_head(std::string_view data, std::size_t from) noexcept {
  for (std::size_t at = data.find('\n', from); at != std::string_view::npos; at = data.find('\n', at + 1)) {
    if (at == 0 || data[at - 1] != '\r') return {.refusal = kBadRequest};
    const std::size_t previous = data.rfind('\n', at - 1);
    if (previous == std::string_view::npos) {  // the request line is complete
      const auto line = parse_request_line(data.substr(0, at - 1));
      if (const auto* status = std::get_if<std::uint16_t>(&line)) return {.refusal = *status};
    } else if (previous == at - 2) {
      const std::size_t end = at + 1;
      return {.end = end, .refusal = end > kMaxRequestHead ? kHeadTooLarge : std::uint16_t{0}};
    }
  }
  return {.refusal = data.size() >= kMaxRequestHead ? kHeadTooLarge : std::uint16_t{0}};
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

  const auto line = parse_request_line(next_line());
  if (const auto* status = std::get_if<std::uint16_t>(&line)) return *status;
  const RequestLine& request_line = std::get<RequestLine>(line);
  RequestHead result;
  result.method = request_line.method;
  result.target = request_line.target;

  bool has_length = false;
  bool has_transfer_coding = false;
  bool unmet_expectation = false;
  int hosts = 0;
  while (!head.empty()) {
    const std::string_view header = next_line();
    const std::size_t colon = header.find(':');
    if (colon == std::string_view::npos) return kBadRequest;
    const std::string_view name = header.substr(0, colon);  // a blank before the colon fails here too
    const std::string_view value = trim_blanks(header.substr(colon + 1));
    if (!is_token(name) || !is_request_header_value(value)) return kBadRequest;
    if (equals_ignoring_ascii_case(name, "Host")) {
      if (++hosts > 1 || !is_host(value)) return kBadRequest;
    } else if (equals_ignoring_ascii_case(name, "Transfer-Encoding")) {
      has_transfer_coding = true;
    } else if (equals_ignoring_ascii_case(name, "Content-Length")) {
      if (has_length || !parse_length(value, result.content_length)) return kBadRequest;
      has_length = true;
    } else if (equals_ignoring_ascii_case(name, "Expect") && !request_line.http10) {
      const Expectation asked = expectation(value);
      unmet_expectation = unmet_expectation || asked == Expectation::Other;
      result.expects_continue = result.expects_continue || asked == Expectation::Continue;
    }
    result.headers.push_back({std::string(name), std::string(value)});
  }
  if (hosts == 0 && !request_line.http10) return kBadRequest;
  if (has_transfer_coding) return kLengthRequired;
  if (result.content_length > kMaxRequestBody) return kPayloadTooLarge;
  if (unmet_expectation) return kExpectationFailed;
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
