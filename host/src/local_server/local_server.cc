/*
 * Runs a loopback HTTP server for the bundled assets on its own thread, with its own GLib main
 * context. start fills State and launches serve. serve binds the socket, sets up the socket
 * service and the libsoup server, reports the port through on_ready, and runs the loop until the
 * destructor queues a quit and joins. Each accepted stream gets a Connection keyed by its socket,
 * with a deadline that may send a timeout answer and shuts the socket down. A weak reference on
 * the stream erases the Connection when the stream is finalized.
 */
#include "local_server.h"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "asset_response.h"
#include "http_request.h"
#include "log.h"

namespace quenfold {
namespace {

// Content-Length 15 is the length of the body "Request timeout".
constexpr std::string_view kTimeoutAnswer =
    "HTTP/1.1 408 Request Timeout\r\nContent-Type: text/plain; charset=UTF-8\r\n"
    "Content-Length: 15\r\nConnection: close\r\n\r\nRequest timeout";

// The address is only logged, as the redirect target for a page served on this port.
std::string redirect_address(uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/plaid_link_window.html";
}

// A listening socket on 127.0.0.1:port; -1 with errno set on failure.
int listen_on_loopback(uint16_t port) {
  // Close-on-exec and nonblocking. SO_REUSEADDR lets a restart bind while earlier connections
  // linger in TIME_WAIT.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int reuse = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 128) != 0) {
    // errno is saved across close so the caller's strerror reports the bind or listen failure.
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return -1;
  }
  return fd;
}

bool is_decimal_length(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // At most 18 digits, so the value fits a signed 64-bit length. For example, " 42\t" passes,
  // while "4 2", "+42" and "" fail.
  return !text.empty() && text.size() <= 18 &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

uint16_t bound_port(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // When port 0 was asked for, the kernel picked the port; this reads back the one actually bound.
  return ntohs(address.sin_port);
}

}  // namespace

// One accepted connection and its deadline.
struct Connection {
  LocalServer::State* state = nullptr;
  GSocketConnection* stream = nullptr;  // not owned; watched by a weak reference
  GSocket* socket = nullptr;
  GSource* deadline = nullptr;
  // Set once the request handler has run for this socket, so the deadline sends no timeout text.
  bool answered = false;
  // Set when the stream has been finalized, after which its weak reference must not be removed.
  bool gone = false;

  ~Connection();
};

struct LocalServer::State {
  const AssetTable* assets = nullptr;
  LocalServerOptions options;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  SoupServer* server = nullptr;
  std::unordered_map<GSocket*, std::unique_ptr<Connection>> connections;
  std::thread thread;

  void serve();
  void accept(GSocketConnection* stream);
  void answer(SoupServerMessage* message);
};

// Weak notify for a stream being finalized. gone is set before erasing, because erasing runs the
// destructor, which must skip g_object_weak_unref on a dying object.
static void forget_connection(gpointer data, GObject*) {
  auto* connection = static_cast<Connection*>(data);
  connection->gone = true;
  connection->state->connections.erase(connection->socket);
}

Connection::~Connection() {
  // Destroying the source keeps on_deadline from firing with a pointer to a freed Connection.
  if (deadline) {
    g_source_destroy(deadline);
    g_source_unref(deadline);
  }
  if (!gone) {
    g_object_weak_unref(G_OBJECT(stream), forget_connection, this);
  }
}

namespace {

gboolean on_deadline(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  // Only connections never answered get the 408 text; every one is shut down.
  if (!connection->answered) {
    log::warning("[local_server] request timed out");
    g_socket_send(connection->socket, kTimeoutAnswer.data(), kTimeoutAnswer.size(), nullptr,
                  nullptr);
  }
  // libsoup sees the end of the stream and lets the connection go.
  g_socket_shutdown(connection->socket, TRUE, TRUE, nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace

void LocalServer::State::accept(GSocketConnection* stream) {
  // Past max_connections the new stream is closed at once and never tracked.
  if (connections.size() >= options.max_connections) {
    log::warning("[local_server] too many connections; closing a new one");
    g_io_stream_close(G_IO_STREAM(stream), nullptr, nullptr);
    return;
  }
  auto connection = std::make_unique<Connection>();
  connection->state = this;
  connection->stream = stream;
  connection->socket = g_socket_connection_get_socket(stream);
  // One deadline per connection, counted from accept, at twice the read timeout; for example, 5000
  // ms gives 10 s.
  connection->deadline = g_timeout_source_new(static_cast<guint>(2 * options.read_timeout_ms));
  g_source_set_callback(connection->deadline, on_deadline, connection.get(), nullptr);
  g_source_attach(connection->deadline, context);
  // The weak reference ties the Connection's life to the stream's, which libsoup holds from the
  // next call on.
  g_object_weak_ref(G_OBJECT(stream), forget_connection, connection.get());
  GSocket* key = connection->socket;
  connections[key] = std::move(connection);

  GSocketAddress* local = g_socket_connection_get_local_address(stream, nullptr);
  GSocketAddress* remote = g_socket_connection_get_remote_address(stream, nullptr);
  GError* failure = nullptr;
  if (!soup_server_accept_iostream(server, G_IO_STREAM(stream), local, remote, &failure)) {
    log::warning(std::string("[local_server] could not take a connection: ") + failure->message);
    g_error_free(failure);
    // Erasing runs the destructor, which destroys the deadline and removes the weak reference.
    connections.erase(key);
  }
  if (local) g_object_unref(local);
  if (remote) g_object_unref(remote);
}

void LocalServer::State::answer(SoupServerMessage* message) {
  // Looked up by socket so the deadline leaves an answered connection without a timeout text.
  if (auto it = connections.find(soup_server_message_get_socket(message));
      it != connections.end()) {
    it->second->answered = true;
  }
  GUri* uri = soup_server_message_get_uri(message);
  const char* raw_path = uri ? g_uri_get_path(uri) : nullptr;
  // A URI with no path is treated as "/", which serves index.html.
  const std::string asset_path = asset_path_of_target(raw_path ? raw_path : "/");
  AssetResponse response = asset_response(*assets, asset_path);
  if (response.status == 404) log::warning("[local_server] 404: " + asset_path);

  soup_server_message_set_status(message, response.status, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
  // Every answer closes its connection, so each connection serves one request.
  soup_message_headers_replace(headers, "Connection", "close");
  soup_message_headers_set_content_length(headers, static_cast<goffset>(response.body.size()));
  // The body moves to the heap and GBytes frees it when libsoup is done with it.
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  soup_message_body_append_bytes(soup_server_message_get_response_body(message), bytes);
  g_bytes_unref(bytes);
}

void LocalServer::State::serve() {
  // Made thread-default so the service, server and deadlines attach their sources to this context.
  g_main_context_push_thread_default(context);
  const int fd = listen_on_loopback(options.port);
  if (fd < 0) {
    log::error("[local_server] failed to bind 127.0.0.1:" + std::to_string(options.port) + ": " +
               std::strerror(errno));
    // Port 0 tells the caller the server could not start.
    if (options.on_ready) options.on_ready(0);
    g_main_context_pop_thread_default(context);
    return;
  }
  const uint16_t port = bound_port(fd);
  GSocket* socket = g_socket_new_from_fd(fd, nullptr);
  GSocketService* service = g_socket_service_new();
  g_socket_listener_add_socket(G_SOCKET_LISTENER(service), socket, nullptr, nullptr);
  // Paths arrive as sent; the asset lookup does its own percent-decoding.
  server = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "raw-paths", TRUE, nullptr));
  // The request body is never looked at: read it, keep none of it. A length
  // that is not a plain decimal number is refused before the body is read.
  soup_server_add_early_handler(
      server, nullptr,
      [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
        const char* length = soup_message_headers_get_one(
            soup_server_message_get_request_headers(message), "Content-Length");
        if (length && !is_decimal_length(length)) {
          soup_server_message_set_status(message, SOUP_STATUS_BAD_REQUEST, nullptr);
          soup_message_headers_replace(soup_server_message_get_response_headers(message),
                                       "Connection", "close");
          return;
        }
        // Without accumulation, body chunks are discarded as they are read.
        soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
      },
      nullptr, nullptr);
  soup_server_add_handler(
      server, nullptr,
      [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
        static_cast<State*>(self)->answer(message);
      },
      this, nullptr);
  g_signal_connect(server, "request-aborted",
                   G_CALLBACK(+[](SoupServer*, SoupServerMessage*, gpointer) {
                     log::warning(
                         "[local_server] failed to respond to request: the connection was "
                         "closed");
                   }),
                   nullptr);
  g_signal_connect(service, "incoming",
                   G_CALLBACK(+[](GSocketService*, GSocketConnection* stream, GObject*,
                                  gpointer self) -> gboolean {
                     static_cast<State*>(self)->accept(stream);
                     return TRUE;
                   }),
                   this);
  g_socket_service_start(service);

  log::info("[local_server] serving bundled assets at http://127.0.0.1:" + std::to_string(port) +
            " (Plaid OAuth redirect_uri: " + redirect_address(port) + ")");
  if (options.on_ready) options.on_ready(port);
  g_main_loop_run(loop);

  // Teardown order: stop accepting, close the listener, detach the server from its clients, then
  // free the objects.
  g_socket_service_stop(service);
  g_socket_listener_close(G_SOCKET_LISTENER(service));
  soup_server_disconnect(server);
  g_object_unref(server);
  server = nullptr;
  g_object_unref(service);
  g_object_unref(socket);
  // Dispatches whatever is ready on this context, so callbacks queued by the teardown run before
  // the remaining Connections are cleared.
  while (g_main_context_iteration(context, FALSE)) {
  }
  connections.clear();
  g_main_context_pop_thread_default(context);
}

std::unique_ptr<LocalServer> LocalServer::start(const AssetTable& assets,
                                                LocalServerOptions options) {
  std::unique_ptr<LocalServer> owner(new LocalServer());
  owner->m_state = std::make_unique<State>();
  State& state = *owner->m_state;
  state.assets = &assets;
  state.options = std::move(options);
  state.context = g_main_context_new();
  state.loop = g_main_loop_new(state.context, FALSE);
  // The lambda captures State by reference; State is heap-owned by the LocalServer, so its address
  // stays valid until the destructor joins.
  state.thread = std::thread([&state] { state.serve(); });
  return owner;
}

LocalServer::~LocalServer() {
  if (!m_state) return;
  State& state = *m_state;
  if (state.thread.joinable()) {
    // Queued on the server's own context so that a quit sent before the
    // loop runs is not lost.
    GSource* stop = g_idle_source_new();
    g_source_set_callback(
        stop,
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        state.loop, nullptr);
    g_source_attach(stop, state.context);
    g_source_unref(stop);
    // Joining before the unrefs ensures the thread is done with the loop and context.
    state.thread.join();
  }
  g_main_loop_unref(state.loop);
  g_main_context_unref(state.context);
}

}  // namespace quenfold
