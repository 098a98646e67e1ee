// vexa-serve: the embedded bundle over HTTP on 127.0.0.1, for browsers and tests.
// Each connection carries one exchange and is closed after the answer; a bad,
// oversized or slow request gets a 4xx or 5xx and the server keeps serving. A
// Host other than localhost (or a name below it), 127.0.0.1 or [::1] with the
// server's port gets 421, so a page that DNS rebinding led here reads nothing.
// At start it says on stderr how many connections it holds.
//   vexa-serve --port N [--overlay DIR]
//                         listen on N (0 picks a free port); first stdout line is the address;
//                         files under DIR are served in place of the bundle's at the same paths
//   vexa-serve --list     print the bundle's entries in stored order: kind, path, size
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "asset/bundle.h"
#include "serve/loopback_server.h"
#include "serve/overlay.h"

namespace vexa {
namespace {

void list(std::span<const AssetEntry> entries) {
  for (const AssetEntry& e : entries) {
    const bool dir = e.kind == AssetKind::Directory;
    std::printf("%s\t%.*s\t%zu\n", dir ? "directory" : "file", static_cast<int>(e.path.size()), e.path.data(),
                dir ? std::size_t{0} : e.size);
    list(e.children());
  }
}

int usage() {
  std::fputs("usage: vexa-serve --port N [--overlay DIR] | --list\n", stderr);
  return 2;
}

// The port number in `text`: digits only, 0 to 65535; -1 otherwise.
long parse_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return -1;
  long port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    port = port * 10 + (c - '0');
  }
  return port <= 65535 ? port : -1;
}

}  // namespace
}  // namespace vexa

int main(int argc, char** argv) {
  const std::string_view flag = argc > 1 ? argv[1] : "";
  if (argc == 2 && flag == "--list") {
    vexa::list(vexa::bundle_root());
    return 0;
  }
  const bool overlaid = argc == 5 && std::string_view(argv[3]) == "--overlay";
  if (flag != "--port" || !(argc == 3 || overlaid)) return vexa::usage();
  const long port = vexa::parse_port(argv[2]);
  if (port < 0) return vexa::usage();
  std::variant<vexa::Overlay, std::string> overlay = vexa::Overlay();
  if (overlaid) overlay = vexa::Overlay::load(vexa::bundle_root(), argv[4]);
  if (const auto* error = std::get_if<std::string>(&overlay)) {
    std::fprintf(stderr, "vexa-serve: overlay: %s\n", error->c_str());
    return 2;
  }
  return vexa::serve(static_cast<unsigned>(port), std::get<vexa::Overlay>(overlay));
}
