// Arbitrary bytes as what a client sends vexa-serve: the head scanner (whole
// and in two pieces, as bytes arrive), the head parser, the conversion to the
// handler's request and serve_asset; the same request also goes through the
// desktop transport's conversion.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scheme/transport.h"
#include "scheme/vexa_scheme.h"
#include "serve/request_head.h"

namespace {

// The statuses the dev server refuses a head with.
bool is_refusal(std::uint16_t status) {
  constexpr std::uint16_t kRefusals[] = {vexa::kBadRequest,         vexa::kLengthRequired, vexa::kPayloadTooLarge,
                                         vexa::kExpectationFailed,  vexa::kHeadTooLarge,   vexa::kNotImplemented,
                                         vexa::kVersionNotSupported};
  return std::find(std::begin(kRefusals), std::end(kRefusals), status) != std::end(kRefusals);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vexa::HeadScan scan = vexa::scan_head(bytes);
  // The same bytes in two reads: the second scan starts where the first left off.
  const std::size_t split = size == 0 ? 0 : data[0] % size;
  const vexa::HeadScan first = vexa::scan_head(bytes.substr(0, split));
  const vexa::HeadScan pieces = first.refusal != 0 || first.end != std::string_view::npos
                                    ? first
                                    : vexa::scan_head(bytes, split);
  if (pieces.refusal != scan.refusal || (scan.refusal == 0 && pieces.end != scan.end)) std::abort();
  if (scan.refusal != 0) {
    if (!is_refusal(scan.refusal)) std::abort();
    return 0;
  }
  if (scan.end == std::string_view::npos) return 0;
  auto parsed = vexa::parse_request_head(bytes.substr(0, scan.end));
  if (const auto* status = std::get_if<std::uint16_t>(&parsed)) {
    if (!is_refusal(*status)) std::abort();
    return 0;
  }
  auto& head = std::get<vexa::RequestHead>(parsed);
  if (head.content_length > vexa::kMaxRequestBody || !vexa::is_token(head.method) || head.target.empty()) {
    std::abort();
  }
  for (const auto& h : head.headers) {
    if (!vexa::is_token(h.name) || !vexa::is_request_header_value(h.value)) std::abort();
  }

  const auto rest = std::as_bytes(std::span(data, size)).subspan(scan.end);
  const auto body = rest.first(std::min(rest.size(), head.content_length));
  std::vector<vexa::HeaderView> views;
  for (const auto& h : head.headers) views.push_back({h.name, h.value});
  const std::string uri = "vexa://localhost" + head.target;
  const auto converted =
      vexa::make_request(vexa::kAssetScheme, head.method, uri, views, {body.begin(), body.end()});
  // The dev server's checks are at least as strict as the transport's, bar the address length.
  if (!converted && uri.size() <= vexa::kMaxUriLength) std::abort();

  const vexa::HttpRequest request = vexa::to_request(std::move(head), body);
  if (request.body.size() != body.size()) std::abort();
  const vexa::HttpResponse response = vexa::serve_asset(request);
  if (response.status != 200 && response.status != 404) std::abort();
  if (response.content_type.empty() || response.body.empty()) std::abort();
  return 0;
}
