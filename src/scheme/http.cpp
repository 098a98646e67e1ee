#include "scheme/http.h"

#include <algorithm>

namespace vexa {
namespace {

struct ReasonRow {
  std::uint16_t code;
  std::string_view phrase;
};

#include "scheme/reason_phrases.inc"

static_assert(std::is_sorted(std::begin(kReasonPhrases), std::end(kReasonPhrases),
                             [](const ReasonRow& a, const ReasonRow& b) { return a.code < b.code; }));

}  // namespace

std::string_view reason_phrase(std::uint16_t status) noexcept {
  const auto* row = std::lower_bound(std::begin(kReasonPhrases), std::end(kReasonPhrases), status,
                                     [](const ReasonRow& r, std::uint16_t code) { return r.code < code; });
  return row != std::end(kReasonPhrases) && row->code == status ? row->phrase : "OK";
}

}  // namespace vexa
