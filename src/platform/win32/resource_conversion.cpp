#include "platform/win32/resource_conversion.h"

#include <algorithm>

#include "platform/win32/address.h"
#include "scheme/transport.h"
#include "text/ascii.h"

namespace vexa::win32 {

std::optional<HttpRequest> handler_request(std::string_view scheme, std::string_view method,
                                           std::string_view web_uri, std::span<const HeaderView> headers,
                                           std::vector<std::byte> body) {
  auto uri = scheme_address(web_uri, scheme);
  if (!uri) return std::nullopt;
  return make_request(scheme, method, *uri, headers, std::move(body));
}

std::string header_block(std::span<const HeaderView> headers) {
  std::string block;
  for (const auto& header : headers) {
    std::string name(header.name);
    std::transform(name.begin(), name.end(), name.begin(), ascii_lower);
    block += name;
    block += ": ";
    block += header.value;
    block += '\n';
  }
  return block;
}

}  // namespace vexa::win32
