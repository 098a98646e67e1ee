/*
 * Runs is_local_host over a table of Host values, each paired with the port the server listens on.
 * A value passes only when both halves fit: a loopback name or address, and a port equal to the
 * server's, with 80 assumed when none is written.
 */
#include "serve/local_host.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(IsLocalHost, TakesOnlyLoopbackNamesWithTheServersPort) {
  // Two rows guard the port arithmetic: 73616 is 65536 + 8080, and 18446744073709559696 is 2^64 +
  // 8080. Code that narrowed the number or let it overflow would read both as 8080 and accept
  // them.
  struct Case {
    const char* host;
    unsigned port;
    bool local;
    const char* why;
  } cases[] = {
      {"localhost:8080", 8080, true, "localhost"},
      {"vexa.localhost:8080", 8080, true, "a name below localhost"},
      {"VEXA.LocalHost:8080", 8080, true, "names in any case"},
      {"127.0.0.1:8080", 8080, true, "IPv4 loopback"},
      {"[::1]:8080", 8080, true, "IPv6 loopback"},
      {"localhost:08080", 8080, true, "leading zeros are the same port"},
      {"localhost", 80, true, "no port is port 80"},
      {"[::1]", 80, true, "IPv6 loopback, no port"},
      {"localhost", 8080, false, "no port is port 80, not the server's"},
      {"localhost:8081", 8080, false, "another port"},
      {"localhost:", 8080, false, "an empty port"},
      {"localhost:73616", 8080, false, "a port that wraps to 8080 in 16 bits"},
      {"localhost:18446744073709559696", 8080, false, "a port that wraps to 8080 in 64 bits"},
      {"evil.example:8080", 8080, false, "a foreign name"},
      {".localhost:8080", 8080, false, "an empty label before localhost"},
      {"localhost.evil.example:8080", 8080, false, "localhost as a prefix"},
      {"evillocalhost:8080", 8080, false, "localhost inside a label"},
      {"127.0.0.2:8080", 8080, false, "another loopback address"},
      {"[::2]:8080", 8080, false, "another IPv6 address"},
      {"[::1:8080]", 8080, false, "the port inside the brackets"},
      {"", 8080, false, "empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(is_local_host(c.host, c.port), c.local) << c.why << ": " << c.host;
}

}  // namespace
}  // namespace vexa
