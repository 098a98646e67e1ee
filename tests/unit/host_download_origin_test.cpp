/*
 * Checks how an address is reduced to its origin and how that decides whether a download may go
 * ahead. address_origin is tested by itself first. download_allowed then gets the page, the
 * address asked for, the address the download came from and the game's own page address. Both work
 * on plain strings, without a browser or a network.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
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

constexpr const char* kGame = "vexa://localhost/index.html";
// Lies on another host than the game's page, so it tests the rule for foreign https addresses.
constexpr const char* kInstaller = "https://downloads.vexa-zuzorev.example/vexa-zuzorev_9.0.0_amd64.deb";

struct AllowedCase {
  // Filled in the order page, address the navigation asked for, address the download finally came
  // from.
  DownloadSource source;
  const char* game;
  bool allowed;
  const char* why;
};

void PrintTo(const AllowedCase& c, std::ostream* os) { *os << c.why; }

class DownloadAllowed : public testing::TestWithParam<AllowedCase> {};

TEST_P(DownloadAllowed, JudgedByTheGamesPageAndTheDownloadsOwnAddress) {
  const AllowedCase& c = GetParam();
  EXPECT_EQ(download_allowed(c.source, c.game), c.allowed) << c.source.address << ": " << c.why;
}

// The last row guards a special case: an address without an origin gives nullopt, and two empty
// optionals compare equal in C++. A bare comparison of the two origins would therefore allow a
// download when neither the page nor the game has one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadAllowed,
    testing::Values(
        AllowedCase{{kGame, "vexa://localhost/x.bin", "vexa://localhost/x.bin"}, kGame, true, "one of the game's files"},
        AllowedCase{{"vexa://localhost/index.html#shop", "vexa://localhost/a", "vexa://localhost/b"}, kGame, true,
                    "a redirect within the game's origin"},
        AllowedCase{{"http://vexa.localhost/", "http://vexa.localhost/x", "http://vexa.localhost/x"},
                    "http://vexa.localhost/index.html", true, "Windows' address form"},
        AllowedCase{{kGame, kInstaller, kInstaller}, kGame, true, "the update gate's installer"},
        AllowedCase{{kGame, "https://checkout.example/pay", "https://checkout.example/file.sh"}, kGame, false,
                    "a checkout address that redirects to an attachment"},
        AllowedCase{{kGame, kInstaller, "https://mirror.example/vexa-zuzorev_9.0.0_amd64.deb"}, kGame, false,
                    "an installer address that redirects elsewhere"},
        AllowedCase{{kGame, "https://checkout.example/pay", "vexa://localhost/x.bin"}, kGame, true,
                    "a redirect back to the game's own file"},
        AllowedCase{{kGame, "http://downloads.example/x.deb", "http://downloads.example/x.deb"}, kGame, false,
                    "an installer over plain http"},
        AllowedCase{{kGame, "HTTPS://DOWNLOADS.example/x.deb", "https://downloads.example/x.deb"}, kGame, false,
                    "not the very address asked for"},
        AllowedCase{{kGame, "", "https://downloads.example/x.deb"}, kGame, false, "no navigation asked for it"},
        AllowedCase{{"https://checkout.example/pay", kInstaller, kInstaller}, kGame, false,
                    "a foreign page's own https download"},
        AllowedCase{{"https://checkout.example/", "vexa://localhost/x.bin", "vexa://localhost/x.bin"}, kGame, false,
                    "a foreign page downloading the game's file"},
        AllowedCase{{"vexa://localhost.evil.example/", kInstaller, kInstaller}, kGame, false,
                    "a host that starts like the game's"},
        AllowedCase{{"http://vexa.localhost:81/", "http://vexa.localhost:81/x", "http://vexa.localhost:81/x"},
                    "http://vexa.localhost/index.html", false, "another port"},
        AllowedCase{{"about:blank", kInstaller, kInstaller}, kGame, false, "a page without an origin"},
        AllowedCase{{"", kInstaller, kInstaller}, kGame, false, "no page yet"},
        AllowedCase{{kGame, "about:blank", "about:blank"}, kGame, false, "a download without an address"},
        AllowedCase{{"", "", ""}, "", false, "nothing is the game's origin when the game has none"}));

}  // namespace
}  // namespace vexa
