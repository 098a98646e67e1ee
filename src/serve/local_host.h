#pragma once

#include <string_view>

namespace vexa {

// True when a Host value (already checked as host[:port]) names this machine
// as a browser reaches it without asking DNS: "localhost" or a name below it,
// 127.0.0.1 or [::1], with `port` (a Host without one means port 80). Names
// compare without regard to ASCII case. Anything else is how a DNS rebinding
// page would arrive.
bool is_local_host(std::string_view host, unsigned port) noexcept;

}  // namespace vexa
