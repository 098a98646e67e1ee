/*
 * Checks the rule that decides whether a page may start a download. address_origin reduces an
 * address to scheme, host and any port that is not the default, or to nothing if it has no host.
 * download_allowed takes the page's address and the game's and requires both to have the same
 * origin.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/download_origin.h"

namespace vexa {
namespace {

TEST(AddressOrigin, SchemeHostAndPort) {
  struct Case {
    const char* address;
    std::optional<std::string> origin;
    const char* why;
  } cases[] = {
      {"vexa://localhost/index.html", "vexa://localhost", "the game's page on Linux"},
      {"http://vexa.localhost/index.html?x#y", "http://vexa.localhost", "the game's page on Windows"},
      {"VEXA://LocalHost/", "vexa://localhost", "scheme and host compared in lower case"},
      {"http://vexa.localhost:80/", "http://vexa.localhost", "the default port is no port"},
      {"https://pay.example:443", "https://pay.example", "https default port, nothing after the host"},
      {"http://vexa.localhost:8080/", "http://vexa.localhost:8080", "another port stays"},
      {"https://vexa.localhost@pay.example/x", "https://pay.example", "a user name is not the host"},
      {"https://pay.example\\@vexa.localhost/", "https://pay.example", "a backslash ends the host"},
      {"http://[::1]:9/", "http://[::1]:9", "IPv6 host with a port"},
      {"http://[::1]/", "http://[::1]", "IPv6 host without one"},
      {"about:blank", std::nullopt, "no host"},
      {"data:text/html,<a>", std::nullopt, "no host"},
      {"", std::nullopt, "no page at all"},
      {"://localhost/", std::nullopt, "no scheme"},
      {"1http://localhost/", std::nullopt, "a scheme must start with a letter"},
      {"ht tp://localhost/", std::nullopt, "a space is no scheme character"},
      {"file:///home/p/x.html", std::nullopt, "a local file has no host"},
      {"vexa://:80/", std::nullopt, "a port without a host"},
  };
  for (const auto& c : cases) EXPECT_EQ(address_origin(c.address), c.origin) << c.address << ": " << c.why;
}

TEST(DownloadAllowed, OnlyFromTheGamesOwnOrigin) {
  struct Case {
    const char* page;
    const char* game;
    bool allowed;
    const char* why;
  } cases[] = {
      {"vexa://localhost/index.html", "vexa://localhost/index.html", true, "the start page itself"},
      {"vexa://localhost/index.html#shop", "vexa://localhost/index.html", true, "another address of the game"},
      {"http://vexa.localhost/", "http://vexa.localhost/index.html", true, "Windows' address form"},
      {"https://checkout.stripe.com/pay/x", "vexa://localhost/index.html", false, "a checkout page"},
      {"http://localhost/index.html", "vexa://localhost/index.html", false, "same host, another scheme"},
      {"vexa://localhost.evil.example/", "vexa://localhost/index.html", false, "a host that starts like the game's"},
      {"http://vexa.localhost:81/", "http://vexa.localhost/index.html", false, "another port"},
      {"http://evil.example/vexa.localhost/", "http://vexa.localhost/index.html", false, "the game's host in a path"},
      {"about:blank", "vexa://localhost/index.html", false, "a page without an origin"},
      {"", "vexa://localhost/index.html", false, "no page yet"},
      {"", "", false, "nothing is the game's origin when the game has none"},
  };
  for (const auto& c : cases) EXPECT_EQ(download_allowed(c.page, c.game), c.allowed) << c.page << ": " << c.why;
}

}  // namespace
}  // namespace vexa
