#include "serve/loopback_server.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <list>
#include <string>
#include <string_view>
#include <variant>

#include "glib/handles.h"
#include "scheme/vexa_scheme.h"
#include "serve/local_host.h"
#include "serve/request_head.h"
#include "text/ascii.h"

// One thread and one GLib main loop serve every connection: each connection is
// a small state (reading the head, reading the body, sending, lingering) moved
// on by its socket's readiness and by a sweep of deadlines, so a slow client
// costs a socket and a buffer, never a thread. The sockets wait in one epoll
// set, watched by the loop as a single source: a wake costs what is ready, not
// one check per open connection as a source per socket would.
namespace vexa {
namespace {

using glib::GObjectPtr;
using glib::GSourcePtr;

// A whole request (head and body) must arrive within this time of the
// connection's start; a client that sent nothing meanwhile is dropped without
// an answer, one that stalled halfway gets 408.
constexpr gint64 kExchangeTimeoutUs = 5 * G_USEC_PER_SEC;
// The answer must be taken within this time, so a client that never reads
// cannot keep its connection.
constexpr gint64 kSendTimeoutUs = 10 * G_USEC_PER_SEC;
// After the answer, what the client still sends is read and dropped for this
// long or until it closes: closing with unread bytes would reset the
// connection, and a reset can cost the client an answer it has not read yet.
constexpr gint64 kLingerUs = 2 * G_USEC_PER_SEC;
// How often deadlines are checked while a connection is open.
constexpr guint kSweepIntervalMs = 100;
// Most connections held at once. At the limit a new connection displaces the
// oldest one still waiting for its head, so slow clients can never lock newer
// ones out; one whose answer is under way is never cut short for it.
constexpr std::size_t kMaxConnections = 4096;
// Descriptors kept free beside those open at start and the epoll set's, for
// whatever GLib opens later; given up before the connections go below
// kFewestConnections.
constexpr rlim_t kSpareDescriptors = 8;
// A browser opens six connections to one server at once; with fewer places
// than that, a new one displaces one of its own still waiting for its head.
constexpr rlim_t kFewestConnections = 8;
// Pending connections the kernel queues before they are accepted.
constexpr int kListenBacklog = 1024;
// Connections accepted per wake of the listener, so a flood of new ones
// cannot starve the open ones.
constexpr int kAcceptsPerWake = 64;
// How long accepting pauses, unless a connection closes first, when there is
// no room for another and none may be displaced, instead of waking at once
// for the same failure; meanwhile new connections wait in the kernel's queue.
constexpr guint kAcceptPauseMs = 100;
// Bytes read from a socket at a time.
constexpr std::size_t kReadChunk = 16 * 1024;
// Ready sockets taken from the epoll set per wake.
constexpr int kEventsPerWake = 256;

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// The status line and header block of an answer: the given fields, the
// framing, and the close that ends every exchange.
std::string answer_head(std::uint16_t status, std::span<const HeaderView> fields, std::size_t body_size) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) + "\r\n";
  for (const HeaderView& h : fields) head.append(h.name).append(": ").append(h.value).append("\r\n");
  head += "Content-Length: " + std::to_string(body_size) + "\r\nConnection: close\r\n\r\n";
  return head;
}

class Server;

// One client connection carrying one exchange.
class Connection {
 public:
  Connection(Server& server, GObjectPtr<GSocket> socket);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Ends the exchange if its current deadline has passed at `now`: a partial
  // request gets 408, anything else is closed.
  void check_deadline(gint64 now);

  // The place of this connection in its server's list, set once after it is put there.
  std::list<Connection>::iterator self;

 private:
  enum class State { Head, Body, Sending, Lingering };

  friend class Server;
  void set_state(State state);
  void on_ready(std::uint32_t events);
  void watch(std::uint32_t events);
  bool read();
  bool take_head(std::size_t end);
  void refuse(std::uint16_t status);
  void start_sending();
  void send();
  void close();

  Server& server_;
  GObjectPtr<GSocket> socket_;
  bool watched_ = false;
  State state_ = State::Head;
  gint64 deadline_;
  std::string received_;  // the head so far, and any body bytes that came with it
  std::size_t scanned_ = 0;
  std::size_t body_left_ = 0;
  bool peer_closed_ = false;
  std::string out_head_;
  std::span<const std::byte> out_body_;
  std::size_t sent_ = 0;
};

// The listening socket and every open connection.
class Server {
 public:
  Server(GObjectPtr<GSocket> listener, unsigned port, const Overlay& overlay, std::size_t max_connections)
      : listener_(std::move(listener)), port_(port), overlay_(overlay), max_connections_(max_connections) {
    listen();
    ready_source_.reset(g_unix_fd_source_new(epoll_.fd, G_IO_IN));
    g_source_set_callback(ready_source_.get(), G_SOURCE_FUNC(on_ready), this, nullptr);
    g_source_attach(ready_source_.get(), nullptr);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  const Overlay& overlay() const noexcept { return overlay_; }
  unsigned port() const noexcept { return port_; }

  // Closes `connection` and forgets it; a paused listener takes the place it leaves.
  void close(Connection& connection) {
    (connection.state_ == Connection::State::Head ? waiting_ : busy_).erase(connection.self);
    if (paused_) listen();
  }

  // Moves `connection`, whose head is complete or refused, out of the displaceable ones.
  void keep(Connection& connection) { busy_.splice(busy_.end(), waiting_, connection.self); }

  // Waits for `events` (EPOLLIN, EPOLLOUT) on `socket` in place of what was
  // waited for; `added` when it is in the set already.
  void watch(GSocket* socket, std::uint32_t events, Connection* connection, bool added) {
    epoll_event event{.events = events, .data = {.ptr = connection}};
    epoll_ctl(epoll_.fd, added ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, g_socket_get_fd(socket), &event);
  }

  void unwatch(GSocket* socket) { epoll_ctl(epoll_.fd, EPOLL_CTL_DEL, g_socket_get_fd(socket), nullptr); }

 private:
  // Owns the epoll set's descriptor.
  struct EpollSet {
    int fd = epoll_create1(EPOLL_CLOEXEC);
    ~EpollSet() { ::close(fd); }
  };

  // Hands each ready socket to its connection. A connection closes only
  // itself here, so the others of the batch stay valid.
  static gboolean on_ready(gint fd, GIOCondition, gpointer) {
    epoll_event events[kEventsPerWake];
    const int n = epoll_wait(fd, events, kEventsPerWake, 0);
    for (int i = 0; i < n; ++i) static_cast<Connection*>(events[i].data.ptr)->on_ready(events[i].events);
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_acceptable(GSocket*, GIOCondition, gpointer self) {
    static_cast<Server*>(self)->accept();
    return G_SOURCE_CONTINUE;
  }

  // A connection that leaves the waiting list for the busy one is checked
  // twice, or once if its answer went out in the first check: harmless.
  static gboolean on_sweep(gpointer self) {
    auto& server = *static_cast<Server*>(self);
    const gint64 now = g_get_monotonic_time();
    for (auto* list : {&server.waiting_, &server.busy_}) {
      for (auto it = list->begin(); it != list->end();) (it++)->check_deadline(now);
    }
    if (!server.waiting_.empty() || !server.busy_.empty()) return G_SOURCE_CONTINUE;
    server.sweep_.reset();
    return G_SOURCE_REMOVE;
  }

  // Watches the listener for connections to take.
  void listen() {
    paused_ = false;
    accept_source_.reset(g_socket_create_source(listener_.get(), G_IO_IN, nullptr));
    g_source_set_callback(accept_source_.get(), G_SOURCE_FUNC(on_acceptable), this, nullptr);
    g_source_attach(accept_source_.get(), nullptr);
  }

  static gboolean on_pause_over(gpointer self) {
    static_cast<Server*>(self)->listen();
    return G_SOURCE_REMOVE;
  }

  // Takes the connections that are waiting, displacing the oldest one still
  // waiting for its head for each beyond the limit or when the process is out
  // of descriptors; pauses when there is none to displace.
  void accept() {
    for (int i = 0; i < kAcceptsPerWake; ++i) {
      const bool full = waiting_.size() + busy_.size() >= max_connections_;
      if (full && waiting_.empty()) return pause();
      GError* raw_error = nullptr;
      auto socket = GObjectPtr<GSocket>::adopt(g_socket_accept(listener_.get(), nullptr, &raw_error));
      if (!socket) {
        const glib::GErrorPtr error(raw_error);
        if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return;
        if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TOO_MANY_OPEN_FILES)) continue;  // that client's own fault
        if (waiting_.empty()) return pause();
        waiting_.pop_front();
        continue;
      }
      if (full) waiting_.pop_front();
      g_socket_set_blocking(socket.get(), FALSE);
      Connection& connection = waiting_.emplace_back(*this, std::move(socket));
      connection.self = std::prev(waiting_.end());
      if (!sweep_) {
        sweep_.reset(g_timeout_source_new(kSweepIntervalMs));
        g_source_set_callback(sweep_.get(), on_sweep, this, nullptr);
        g_source_attach(sweep_.get(), nullptr);
      }
    }
  }

  // Stops accepting for kAcceptPauseMs or until a connection closes.
  void pause() {
    paused_ = true;
    accept_source_.reset(g_timeout_source_new(kAcceptPauseMs));
    g_source_set_callback(accept_source_.get(), on_pause_over, this, nullptr);
    g_source_attach(accept_source_.get(), nullptr);
  }

  GObjectPtr<GSocket> listener_;
  unsigned port_;
  const Overlay& overlay_;
  std::size_t max_connections_;
  EpollSet epoll_;
  std::list<Connection> waiting_;  // still waiting for or reading their heads, oldest first
  std::list<Connection> busy_;     // reading a body, answering or lingering
  bool paused_ = false;
  GSourcePtr accept_source_;
  GSourcePtr ready_source_;
  GSourcePtr sweep_;
};

Connection::Connection(Server& server, GObjectPtr<GSocket> socket)
    : server_(server), socket_(std::move(socket)), deadline_(g_get_monotonic_time() + kExchangeTimeoutUs) {
  watch(EPOLLIN);
}

Connection::~Connection() {
  server_.unwatch(socket_.get());
  g_socket_close(socket_.get(), nullptr);
}

void Connection::check_deadline(gint64 now) {
  if (now < deadline_) return;
  if ((state_ == State::Head && !received_.empty()) || state_ == State::Body) return refuse(kRequestTimeout);
  close();
}

// Every state after the head keeps the connection from being displaced.
void Connection::set_state(State state) {
  if (state_ == State::Head) server_.keep(*this);
  state_ = state;
}

void Connection::on_ready(std::uint32_t events) {
  // Either step may close the connection; after that nothing of it may be touched.
  const bool sending = state_ == State::Sending;
  if ((events & EPOLLIN || !sending) && !read()) return;
  if (sending && events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) send();
}

// Waits for `events` on the socket in place of what was waited for.
void Connection::watch(std::uint32_t events) {
  server_.watch(socket_.get(), events, this, watched_);
  watched_ = true;
}

// Reads what has arrived and moves the exchange on: the head is checked as it
// comes, the body is counted and dropped (the handler never reads one), and
// anything after the request is dropped too. False when it closed the connection.
bool Connection::read() {
  char buffer[kReadChunk];
  GError* raw_error = nullptr;
  const gssize n = g_socket_receive(socket_.get(), buffer, sizeof buffer, nullptr, &raw_error);
  if (n < 0) {
    const glib::GErrorPtr error(raw_error);
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return true;
  }
  if (n <= 0) {
    if (state_ != State::Sending) return close(), false;
    peer_closed_ = true;  // the answer still goes out, then the connection closes
    watch(EPOLLOUT);
    return true;
  }
  const auto size = static_cast<std::size_t>(n);
  if (state_ == State::Head) {
    received_.append(buffer, size);
    const HeadScan scan = scan_head(received_, scanned_);
    scanned_ = received_.size();
    if (scan.refusal != 0) {
      refuse(scan.refusal);
    } else if (scan.end != std::string::npos) {
      return take_head(scan.end);
    }
  } else if (state_ == State::Body) {
    body_left_ -= std::min(body_left_, size);
    if (body_left_ == 0) start_sending();
  }
  return true;
}

// Parses the complete head at the start of what was received and prepares
// the answer, which goes out once the body has arrived. False when it closed
// the connection.
bool Connection::take_head(std::size_t end) {
  auto parsed = parse_request_head(std::string_view(received_).substr(0, end));
  if (const auto* status = std::get_if<std::uint16_t>(&parsed)) return refuse(*status), true;
  RequestHead& head = std::get<RequestHead>(parsed);
  const auto host = std::find_if(head.headers.begin(), head.headers.end(),
                                 [](const HttpHeader& h) { return equals_ignoring_ascii_case(h.name, "Host"); });
  if (host != head.headers.end() && !is_local_host(host->value, server_.port())) {
    return refuse(kMisdirectedRequest), true;
  }
  const std::size_t arrived = received_.size() - end;
  body_left_ = head.content_length - std::min(head.content_length, arrived);
  const bool expects_continue = head.expects_continue;
  const HttpRequest request = to_request(std::move(head), {});

  HttpResponse response = serve_asset(request);
  if (const std::string* bytes = server_.overlay().find(requested_file(request.uri))) {
    response.body = std::as_bytes(std::span(*bytes));
  }
  out_head_ = answer_head(response.status, response.headers(), response.body.size());
  if (request.method != "HEAD") out_body_ = response.body;
  std::string().swap(received_);
  if (body_left_ == 0) return start_sending(), true;
  set_state(State::Body);
  // An empty socket always takes these few bytes; a client that cannot is gone.
  if (expects_continue && g_socket_send(socket_.get(), kContinue.data(), kContinue.size(), nullptr, nullptr) !=
                              static_cast<gssize>(kContinue.size())) {
    return close(), false;
  }
  return true;
}

void Connection::refuse(std::uint16_t status) {
  out_head_ = answer_head(status, {}, 0);
  out_body_ = {};
  std::string().swap(received_);
  start_sending();
}

void Connection::start_sending() {
  set_state(State::Sending);
  deadline_ = g_get_monotonic_time() + kSendTimeoutUs;
  watch(peer_closed_ ? EPOLLOUT : EPOLLIN | EPOLLOUT);
}

// Sends what the socket takes of the answer; once all of it is out, shuts the
// sending side and lingers.
void Connection::send() {
  while (sent_ < out_head_.size() + out_body_.size()) {
    const bool in_head = sent_ < out_head_.size();
    const char* data = in_head ? out_head_.data() + sent_
                               : reinterpret_cast<const char*>(out_body_.data()) + (sent_ - out_head_.size());
    const std::size_t left = in_head ? out_head_.size() - sent_ : out_head_.size() + out_body_.size() - sent_;
    GError* raw_error = nullptr;
    const gssize n = g_socket_send(socket_.get(), data, left, nullptr, &raw_error);
    if (n < 0) {
      const glib::GErrorPtr error(raw_error);
      if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) close();
      return;
    }
    sent_ += static_cast<std::size_t>(n);
  }
  if (peer_closed_) return close();
  g_socket_shutdown(socket_.get(), FALSE, TRUE, nullptr);
  set_state(State::Lingering);
  deadline_ = g_get_monotonic_time() + kLingerUs;
  watch(EPOLLIN);
}

void Connection::close() { server_.close(*this); }

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// Descriptors this process has open.
rlim_t open_descriptors() {
  std::error_code error;
  rlim_t count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) {
    ++count;
  }
  return count;
}

// How many connections the server may hold and the descriptor limit that
// gives them.
struct Capacity {
  std::size_t connections;
  rlim_t descriptors;
};

// Raises the process's descriptor limit as far as it may go for
// kMaxConnections beside what is open already, the epoll set and
// kSpareDescriptors, and gives how many connections fit under it: all of
// what is left but the spare ones, at least kFewestConnections where the
// limit leaves that many, and at least one.
Capacity capacity() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return {1, 0};
  const rlim_t taken = open_descriptors() + 1;
  const rlim_t wanted = taken + kSpareDescriptors + kMaxConnections;
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  const rlim_t room = limit.rlim_cur > taken ? limit.rlim_cur - taken : 0;
  const rlim_t places = room >= kFewestConnections + kSpareDescriptors ? room - kSpareDescriptors
                                                                       : std::min(room, kFewestConnections);
  return {static_cast<std::size_t>(std::clamp<rlim_t>(places, 1, kMaxConnections)), limit.rlim_cur};
}

// Says on standard error how many connections the server holds and, when
// that is fewer than a browser opens, what would give it more.
void report(const Capacity& held) {
  std::fprintf(stderr, "vexa-serve: holding up to %zu connection%s (descriptor limit %llu)\n", held.connections,
               held.connections == 1 ? "" : "s", static_cast<unsigned long long>(held.descriptors));
  if (held.connections < kFewestConnections) {
    std::fprintf(stderr, "vexa-serve: fewer than a browser opens at once, so a page may lose files; raise ulimit -n\n");
  }
}

}  // namespace

int serve(unsigned port, const Overlay& overlay) {
  GError* raw_error = nullptr;
  auto listener = GObjectPtr<GSocket>::adopt(
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &raw_error));
  const auto loopback = GObjectPtr<GInetAddress>::adopt(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  const auto address =
      GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(loopback.get(), static_cast<guint16>(port)));
  if (listener) {
    g_socket_set_blocking(listener.get(), FALSE);
    g_socket_set_listen_backlog(listener.get(), kListenBacklog);
  }
  if (!listener || !g_socket_bind(listener.get(), address.get(), TRUE, &raw_error) ||
      !g_socket_listen(listener.get(), &raw_error)) {
    const glib::GErrorPtr error(raw_error);
    std::fprintf(stderr, "vexa-serve: cannot listen on 127.0.0.1:%u: %s\n", port, error->message);
    return 1;
  }
  const auto bound = GObjectPtr<GSocketAddress>::adopt(g_socket_get_local_address(listener.get(), nullptr));
  const unsigned bound_port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get()));
  std::printf("http://vexa.localhost:%u/\n", bound_port);
  std::fflush(stdout);

  const glib::GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  g_unix_signal_add(SIGINT, quit, loop.get());
  g_unix_signal_add(SIGTERM, quit, loop.get());
  const Capacity held = capacity();
  report(held);
  Server server(std::move(listener), bound_port, overlay, held.connections);
  g_main_loop_run(loop.get());
  return 0;
}

}  // namespace vexa
