/*
 * Translates addresses between a custom scheme and the http form the web view opens. The request
 * filter, the forward rewrite and the way back share the prefix built by web_prefix, so changing
 * it there moves all three together.
 */
#include "platform/win32/address.h"

#include <algorithm>

#include "text/ascii.h"

namespace vexa::win32 {
namespace {

constexpr std::string_view kSeparator = "://";
constexpr std::string_view kWebScheme = "http";

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string web_prefix(std::string_view scheme) {
  return std::string(kWebScheme) + std::string(kSeparator) + std::string(scheme) + ".";
}

std::string resource_filter(std::string_view scheme) { return web_prefix(scheme) + "*"; }

std::string web_address(std::string_view address, std::span<const SchemeRegistration> schemes) {
  const auto end = address.find(kSeparator);
  if (end == std::string_view::npos) return std::string(address);
  const auto named = address.substr(0, end);
  const auto registered = std::find_if(schemes.begin(), schemes.end(),
                                       [named](const SchemeRegistration& r) { return r.scheme == named; });
  if (registered == schemes.end()) return std::string(address);
  const std::string from = std::string(named) + std::string(kSeparator);
  const std::string to = web_prefix(named);
  std::string out;
  for (std::size_t at = 0;;) {
    const auto next = address.find(from, at);
    out.append(address.substr(at, next - at));
    if (next == std::string_view::npos) return out;
    out.append(to);
    at = next + from.size();
  }
}

std::optional<std::string> scheme_address(std::string_view web, std::string_view scheme) {
  const std::string prefix = web_prefix(scheme);
  if (!starts_with_ignoring_case(web, prefix)) return std::nullopt;
  return std::string(scheme) + std::string(kSeparator) + std::string(web.substr(prefix.size()));
}

}  // namespace vexa::win32
