#include "host/download_origin.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/ascii.h"

namespace vexa {
namespace {

constexpr std::string_view kSchemeEnd = "://";
// Where the host and port end: a path, query or fragment; "\" as a browser reads it in web addresses.
constexpr std::string_view kAuthorityEnd = "/?#\\";
// The only scheme an installer comes over: plain http could be swapped on the way.
constexpr std::string_view kInstallerScheme = "https://";
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kDefaultPorts{{{"http", "80"}, {"https", "443"}}};

bool scheme_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

}  // namespace

std::optional<std::string> address_origin(std::string_view address) {
  const auto scheme_end = address.find(kSchemeEnd);
  if (scheme_end == 0 || scheme_end == std::string_view::npos) return std::nullopt;
  const std::string scheme = lower(address.substr(0, scheme_end));
  if (!(scheme[0] >= 'a' && scheme[0] <= 'z') || !std::all_of(scheme.begin(), scheme.end(), scheme_char)) {
    return std::nullopt;
  }
  std::string_view authority = address.substr(scheme_end + kSchemeEnd.size());
  authority = authority.substr(0, authority.find_first_of(kAuthorityEnd));
  // Whatever comes before an "@" names a user, not the host.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // A port follows the last ":" outside an IPv6 address's brackets.
  std::string_view host = authority;
  std::string_view port;
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos &&
                                               authority.find(']', colon) == std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  for (const auto& [name, default_port] : kDefaultPorts) {
    if (scheme == name && port == default_port) port = {};
  }
  std::string origin = scheme + std::string(kSchemeEnd) + lower(host);
  if (!port.empty()) origin += ":" + std::string(port);
  return origin;
}

bool download_allowed(const DownloadSource& source, std::string_view game_address) {
  const auto game = address_origin(game_address);
  if (!game || address_origin(source.page) != game) return false;
  const auto own = address_origin(source.address);
  if (own == game) return true;
  return own && own->starts_with(kInstallerScheme) && source.address == source.requested;
}

}  // namespace vexa
