// vexa-serve: the embedded bundle over HTTP on 127.0.0.1, for browsers and tests.
// Each connection carries one exchange and is closed after the answer.
//   vexa-serve --port N   listen on N (0 picks a free port); first stdout line is the address
//   vexa-serve --list     print the bundle's entries in stored order: kind, path, size
#include <gio/gio.h>
#include <glib-unix.h>
#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "asset/bundle.h"
#include "platform/gtk/gobject_ptr.h"
#include "scheme/vexa_scheme.h"

namespace vexa {
namespace {

using gtk::GObjectPtr;

struct MainLoopDeleter {
  void operator()(GMainLoop* p) const noexcept { g_main_loop_unref(p); }
};

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr goffset kMaxBody = 16 * 1024 * 1024;

struct HeadersDeleter {
  void operator()(SoupMessageHeaders* p) const noexcept { soup_message_headers_unref(p); }
};

bool write_all(GOutputStream* out, const void* data, std::size_t size) {
  return g_output_stream_write_all(out, data, size, nullptr, nullptr, nullptr);
}

// Sends one answer and closes the exchange: status line, the handler's headers, framing, body.
void reply(GOutputStream* out, std::uint16_t status, std::string_view reason, std::span<const HeaderView> headers,
           std::span<const std::byte> body, bool head_only) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  for (const HeaderView& h : headers) head.append(h.name).append(": ").append(h.value).append("\r\n");
  head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  if (write_all(out, head.data(), head.size()) && !head_only) write_all(out, body.data(), body.size());
}

void refuse(GOutputStream* out, std::uint16_t status) { reply(out, status, reason_phrase(status), {}, {}, false); }

// One connection, one exchange. libsoup parses the request head; the target
// goes to the handler as sent (libsoup's own server would normalise it first).
gboolean run(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer) {
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));

  std::string data;
  std::size_t head_end;
  char buffer[8192];
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHead) return refuse(out, 431), TRUE;
    const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) return TRUE;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  head_end += 4;

  std::unique_ptr<SoupMessageHeaders, HeadersDeleter> headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST));
  char* method = nullptr;
  char* target = nullptr;
  const guint parsed = soup_headers_parse_request(data.data(), static_cast<int>(head_end), headers.get(), &method,
                                                  &target, nullptr);
  const gtk::GCharPtr method_owner(method), target_owner(target);
  if (parsed != SOUP_STATUS_OK) return refuse(out, static_cast<std::uint16_t>(parsed)), TRUE;
  if (soup_message_headers_get_encoding(headers.get()) == SOUP_ENCODING_CHUNKED) return refuse(out, 411), TRUE;
  const goffset length = soup_message_headers_get_content_length(headers.get());
  if (length > kMaxBody) return refuse(out, 413), TRUE;

  HttpRequest request;
  request.method = method;
  request.uri = target;
  SoupMessageHeadersIter it;
  soup_message_headers_iter_init(&it, headers.get());
  const char *name, *value;
  while (soup_message_headers_iter_next(&it, &name, &value)) request.headers.push_back({name, value});

  std::string body = data.substr(head_end);
  while (static_cast<goffset>(body.size()) < length) {
    const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) return TRUE;
    body.append(buffer, static_cast<std::size_t>(n));
  }
  body.resize(static_cast<std::size_t>(length));
  const auto* bytes = reinterpret_cast<const std::byte*>(body.data());
  request.body.assign(bytes, bytes + body.size());

  const HttpResponse response = serve_asset(request);
  const auto fields = response.headers();
  reply(out, response.status, reason_phrase(response.status), fields, response.body, request.method == "HEAD");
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
  std::fputs("usage: vexa-serve --port N | --list\n", stderr);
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

int serve(unsigned port) {
  const auto service = GObjectPtr<GSocketService>::adopt(g_threaded_socket_service_new(16));
  const auto loopback = GObjectPtr<GInetAddress>::adopt(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  const auto address =
      GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(loopback.get(), static_cast<guint16>(port)));
  GSocketAddress* bound = nullptr;
  GError* error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error)) {
    std::fprintf(stderr, "vexa-serve: cannot listen on 127.0.0.1:%u: %s\n", port, error->message);
    g_error_free(error);
    return 1;
  }
  const auto bound_owner = GObjectPtr<GSocketAddress>::adopt(bound);
  g_signal_connect(service.get(), "run", G_CALLBACK(run), nullptr);
  g_socket_service_start(service.get());
  std::printf("http://vexa.localhost:%u/\n", g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound)));
  std::fflush(stdout);

  std::unique_ptr<GMainLoop, MainLoopDeleter> loop(g_main_loop_new(nullptr, FALSE));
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
  if (argc == 3 && flag == "--port") {
    const long port = vexa::parse_port(argv[2]);
    if (port < 0) return vexa::usage();
    return vexa::serve(static_cast<unsigned>(port));
  }
  return vexa::usage();
}
