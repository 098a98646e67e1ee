// vexa-serve: the embedded bundle over HTTP on 127.0.0.1, for browsers and tests.
// Each connection carries one exchange and is closed after the answer; a bad,
// oversized or slow request gets a 4xx and the server keeps serving.
//   vexa-serve --port N [--overlay DIR]
//                         listen on N (0 picks a free port); first stdout line is the address;
//                         files under DIR are served in place of the bundle's at the same paths
//   vexa-serve --list     print the bundle's entries in stored order: kind, path, size
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "asset/bundle.h"
#include "glib/handles.h"
#include "scheme/vexa_scheme.h"
#include "serve/overlay.h"
#include "serve/request_head.h"

namespace vexa {
namespace {

using glib::GObjectPtr;

// A whole exchange (head and body) must arrive within this time; a client that
// sends nothing meanwhile is dropped without an answer, one that stalled
// halfway gets 408.
constexpr gint64 kExchangeTimeoutUs = 5 * G_USEC_PER_SEC;

bool write_all(GOutputStream* out, const void* data, std::size_t size) {
  return g_output_stream_write_all(out, data, size, nullptr, nullptr, nullptr);
}

// Sends one answer and closes the exchange: status line, the handler's headers, framing, body.
void reply(GOutputStream* out, std::uint16_t status, std::span<const HeaderView> headers,
           std::span<const std::byte> body, bool head_only) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) + "\r\n";
  for (const HeaderView& h : headers) head.append(h.name).append(": ").append(h.value).append("\r\n");
  head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  if (write_all(out, head.data(), head.size()) && !head_only) write_all(out, body.data(), body.size());
}

void refuse(GOutputStream* out, std::uint16_t status) { reply(out, status, {}, {}, false); }

// Reads one connection's bytes until the exchange's deadline.
class ExchangeReader {
 public:
  enum class Outcome { Read, Closed, TimedOut };

  explicit ExchangeReader(GSocketConnection* connection)
      : socket_(g_socket_connection_get_socket(connection)),
        in_(g_io_stream_get_input_stream(G_IO_STREAM(connection))),
        deadline_(g_get_monotonic_time() + kExchangeTimeoutUs) {}

  // Appends the bytes that arrive next to `data`.
  Outcome read(std::string& data) {
    const gint64 left = deadline_ - g_get_monotonic_time();
    if (left <= 0 || !g_socket_condition_timed_wait(socket_, G_IO_IN, left, nullptr, nullptr)) {
      return Outcome::TimedOut;
    }
    char buffer[8192];
    const gssize n = g_input_stream_read(in_, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) return Outcome::Closed;
    data.append(buffer, static_cast<std::size_t>(n));
    return Outcome::Read;
  }

 private:
  GSocket* socket_;
  GInputStream* in_;
  gint64 deadline_;
};

// One connection, one exchange: the head is parsed and checked before any of
// the body is read; the target goes to the handler as sent. `overlay` is the
// Overlay whose files stand in for the bundle's.
gboolean run(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer overlay) {
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  ExchangeReader reader(connection);

  std::string data;
  std::size_t head_end;
  std::size_t scanned = 0;  // where the blank line may start, so each byte is searched about once
  while ((head_end = find_head_end(data, scanned)) == std::string::npos) {
    if (data.size() > kMaxRequestHead) return refuse(out, kHeadTooLarge), TRUE;
    scanned = data.size() < 3 ? 0 : data.size() - 3;
    const auto outcome = reader.read(data);
    if (outcome == ExchangeReader::Outcome::Closed) return TRUE;
    if (outcome == ExchangeReader::Outcome::TimedOut) {
      if (!data.empty()) refuse(out, kRequestTimeout);
      return TRUE;
    }
  }
  auto parsed = parse_request_head(std::string_view(data).substr(0, head_end));
  if (const auto* status = std::get_if<std::uint16_t>(&parsed)) return refuse(out, *status), TRUE;
  RequestHead& head = std::get<RequestHead>(parsed);

  while (data.size() - head_end < head.content_length) {
    const auto outcome = reader.read(data);
    if (outcome == ExchangeReader::Outcome::Closed) return TRUE;
    if (outcome == ExchangeReader::Outcome::TimedOut) return refuse(out, kRequestTimeout), TRUE;
  }
  const auto body = std::as_bytes(std::span(data)).subspan(head_end, head.content_length);
  const HttpRequest request = to_request(std::move(head), body);

  HttpResponse response = serve_asset(request);
  if (const std::string* bytes = static_cast<const Overlay*>(overlay)->find(requested_file(request.uri))) {
    response.body = std::as_bytes(std::span(*bytes));
  }
  const auto fields = response.headers();
  reply(out, response.status, fields, response.body, request.method == "HEAD");
  return TRUE;
}

void list(std::span<const AssetEntry> entries) {
  for (const AssetEntry& e : entries) {
    const bool dir = e.kind == AssetKind::Directory;
    std::printf("%s\t%.*s\t%zu\n", dir ? "directory" : "file", static_cast<int>(e.path.size()), e.path.data(),
                dir ? std::size_t{0} : e.size);
    list(e.children());
  }
}

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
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

int serve(unsigned port, const Overlay& overlay) {
  const auto service = glib::GObjectPtr<GSocketService>::adopt(g_threaded_socket_service_new(16));
  const auto loopback = glib::GObjectPtr<GInetAddress>::adopt(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  const auto address =
      glib::GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(loopback.get(), static_cast<guint16>(port)));
  GSocketAddress* bound = nullptr;
  GError* raw_error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &raw_error)) {
    const glib::GErrorPtr error(raw_error);
    std::fprintf(stderr, "vexa-serve: cannot listen on 127.0.0.1:%u: %s\n", port, error->message);
    return 1;
  }
  const auto bound_owner = glib::GObjectPtr<GSocketAddress>::adopt(bound);
  g_signal_connect(service.get(), "run", G_CALLBACK(run), const_cast<Overlay*>(&overlay));
  g_socket_service_start(service.get());
  std::printf("http://vexa.localhost:%u/\n", g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound)));
  std::fflush(stdout);

  const glib::GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  g_unix_signal_add(SIGINT, quit, loop.get());
  g_unix_signal_add(SIGTERM, quit, loop.get());
  g_main_loop_run(loop.get());
  g_socket_service_stop(service.get());
  return 0;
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
