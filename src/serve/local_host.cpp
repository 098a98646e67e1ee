#include "serve/local_host.h"

#include "text/ascii.h"

namespace vexa {
namespace {

constexpr unsigned kDefaultPort = 80;

// The decimal value of `digits` when it is `port`; digits only, leading zeros allowed.
bool is_port(std::string_view digits, unsigned port) noexcept {
  if (digits.empty()) return false;
  unsigned long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    if (value > 65535) return false;
  }
  return value == port;
}

// Browsers resolve these names to loopback themselves; the addresses are loopback.
bool is_local_name(std::string_view name) noexcept {
  constexpr std::string_view kLocal = "localhost";
  constexpr std::string_view kBelowLocal = ".localhost";
  if (name == "127.0.0.1" || name == "[::1]" || equals_ignoring_ascii_case(name, kLocal)) return true;
  return name.size() > kBelowLocal.size() &&
         equals_ignoring_ascii_case(name.substr(name.size() - kBelowLocal.size()), kBelowLocal);
}

}  // namespace

bool is_local_host(std::string_view host, unsigned port) noexcept {
  const std::size_t colon = host.rfind(':');
  const bool has_port = colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos;
  const std::string_view name = has_port ? host.substr(0, colon) : host;
  return is_local_name(name) && (has_port ? is_port(host.substr(colon + 1), port) : port == kDefaultPort);
}

}  // namespace vexa
