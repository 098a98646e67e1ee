/*
 * Checks the characters of HTTP names and values and looks up reason phrases. The checks work byte
 * by byte and keep no state. Request values may hold bytes from 0x80 up, whereas response values
 * are held to ASCII.
 */
#include "scheme/http.h"

#include <algorithm>

namespace vexa {
namespace {

struct ReasonRow {
  std::uint16_t code;
  std::string_view phrase;
};

#include "scheme/reason_phrases.inc"

// reason_phrase searches by halves, which needs ascending codes; a row out of order stops the
// build.
static_assert(std::is_sorted(std::begin(kReasonPhrases), std::end(kReasonPhrases),
                             [](const ReasonRow& a, const ReasonRow& b) { return a.code < b.code; }));

constexpr std::string_view kTokenPunctuation = "!#$%&'*+-.^_`|~";

bool is_token_char(unsigned char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         kTokenPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool is_token(std::string_view text) noexcept {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return is_token_char(static_cast<unsigned char>(c));
  });
}

bool is_request_header_value(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the 0x20 test.
    auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c != 0x7F);
  });
}

bool is_sendable_header_value(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c <= 0x7E);
  });
}

std::string_view reason_phrase(std::uint16_t status) noexcept {
  const auto* row = std::lower_bound(std::begin(kReasonPhrases), std::end(kReasonPhrases), status,
                                     [](const ReasonRow& r, std::uint16_t code) { return r.code < code; });
  // lower_bound stops at the first code not below `status`, so a missing code lands on a larger
  // one or the end.
  return row != std::end(kReasonPhrases) && row->code == status ? row->phrase : "OK";
}

}  // namespace vexa
