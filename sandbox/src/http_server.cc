/*
 * Runs a libsoup server on its own thread and GLib main context, turning each message into a
 * Request for one handler and sending back its Response. start launches serve on that thread and
 * blocks on a promise until the port is bound or binding fails. stop quits the loop through the
 * context and joins the thread. Oversized bodies are caught by on_headers, from a declared
 * Content-Length, or by on_chunk, from counted bytes. Either one answers 413 at once, and
 * on_request then skips that message.
 */
#include "http_server.h"

#include <libsoup/soup.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <thread>

#include "cors.h"

namespace sandbox {

namespace {

// Key under which each message carries its running count of body bytes, stored as a pointer-sized
// integer.
constexpr const char* kBodyCountKey = "sandbox-body-bytes";

Request request_from(SoupServerMessage* message, const char* path) {
  Request request;
  request.method = soup_server_message_get_method(message);
  request.path = path ? path : "/";
  if (const char* query = g_uri_get_query(soup_server_message_get_uri(message))) {
    request.query = query;
  }
  // Repeated headers are joined with ", " under one lower-case name. For example, "Accept: a" then
  // "accept: b" becomes "a, b".
  soup_message_headers_foreach(
      soup_server_message_get_request_headers(message),
      [](const char* name, const char* value, gpointer data) {
        auto& headers = *static_cast<std::map<std::string, std::string>*>(data);
        auto& slot = headers[to_lower(name)];
        slot += (slot.empty() ? "" : ", ") + std::string(value);
      },
      &request.headers);
  GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
  if (data != nullptr) request.body.assign(data, size);
  g_bytes_unref(body);
  return request;
}

void send(SoupServerMessage* message, const Response& response) {
  soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  std::string content_type;
  for (const auto& [name, value] : response.headers) {
    // Content-Type is held back because libsoup takes it as an argument of
    // soup_server_message_set_response. A response with an empty body sends no Content-Type.
    if (to_lower(name) == "content-type") {
      content_type = value;
    } else {
      soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
  }
  if (!response.body.empty()) {
    soup_server_message_set_response(message, content_type.c_str(), SOUP_MEMORY_COPY,
                                     response.body.data(), response.body.size());
  }
}

void refuse_large_body(SoupServerMessage* message) {
  // Only the headers are read, with later values replacing earlier ones. This lets apply_cors find
  // the Origin without the body being kept.
  Request request;
  soup_message_headers_foreach(
      soup_server_message_get_request_headers(message),
      [](const char* name, const char* value, gpointer data) {
        static_cast<Request*>(data)->headers[to_lower(name)] = value;
      },
      &request);
  Response response =
      json_response(413, {{"error", "Request body is too large"}, {"code", "payload_too_large"}});
  apply_cors(request, response);
  send(message, response);
}

}  // namespace

struct HttpServer::Impl {
  Handler handler;
  Options options;
  std::thread thread;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;

  // Runs after the headers are read, before the body: bodies that announce
  // or reach more than the limit are refused without being kept.
  static void on_headers(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                         gpointer self_pointer) {
    auto* self = static_cast<Impl*>(self_pointer);
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) >
            self->options.max_body_bytes) {
      refuse_large_body(message);
      return;
    }
    // Bodies without a declared length, such as chunked ones, can only be measured as they arrive.
    g_signal_connect(message, "got-chunk", G_CALLBACK(on_chunk), self);
  }

  static void on_chunk(SoupServerMessage* message, GBytes* chunk, gpointer self_pointer) {
    auto* self = static_cast<Impl*>(self_pointer);
    // The count starts at zero because g_object_get_data returns null for a message not yet seen.
    // With the default limit of 1048576, chunks of 600000 and 500000 bring it to 1100000, which is
    // over the limit.
    auto seen = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(message), kBodyCountKey)) +
                g_bytes_get_size(chunk);
    g_object_set_data(G_OBJECT(message), kBodyCountKey, GSIZE_TO_POINTER(seen));
    // Status 0 means no answer has been set yet. The check keeps later chunks from refusing the
    // same message twice.
    if (seen > self->options.max_body_bytes && soup_server_message_get_status(message) == 0) {
      SoupMessageBody* body = soup_server_message_get_request_body(message);
      // Accumulation is switched off and the received data dropped, so the rest of the body is not
      // stored.
      soup_message_body_set_accumulate(body, FALSE);
      soup_message_body_truncate(body);
      refuse_large_body(message);
    }
  }

  static void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                         gpointer self_pointer) {
    auto* self = static_cast<Impl*>(self_pointer);
    if (soup_server_message_get_status(message) != 0) return;  // refused early
    auto started = std::chrono::steady_clock::now();
    Request request = request_from(message, path);
    Response response;
    try {
      response = self->handler(request);
    } catch (const std::exception&) {
      response =
          json_response(500, {{"error", "Internal server error"}, {"code", "internal_error"}});
    }
    send(message, response);
    if (self->options.log_requests) {
      auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - started)
                         .count();
      // Method, path and status only: queries, headers and bodies may carry
      // credentials.
      std::fprintf(stderr, "[sandbox-proxy] %s %s %d (%lld ms)\n", request.method.c_str(),
                   request.path.c_str(), response.status, static_cast<long long>(elapsed));
    }
  }

  void serve(std::uint16_t port, std::promise<std::uint16_t>& ready) {
    context = g_main_context_new();
    // Making the new context the thread default attaches the server's sources to it. The loop
    // below and stop then both act on this context.
    g_main_context_push_thread_default(context);
    SoupServer* server = soup_server_new("server-header", "sandbox-proxy", nullptr);
    soup_server_add_early_handler(server, nullptr, on_headers, this, nullptr);
    soup_server_add_handler(server, nullptr, on_request, this, nullptr);

    GError* error = nullptr;
    if (soup_server_listen_local(server, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      GSList* uris = soup_server_get_uris(server);
      // With port 0 the system picks a free port, so the real port is read back from the listening
      // URI before start is released.
      auto bound = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      loop = g_main_loop_new(context, FALSE);
      // set_value releases start only after `loop` exists, so a later stop can always quit it.
      ready.set_value(bound);
      g_main_loop_run(loop);
      g_main_loop_unref(loop);
      soup_server_disconnect(server);
    } else {
      std::string message = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                            (error ? error->message : "unknown error");
      g_clear_error(&error);
      ready.set_exception(std::make_exception_ptr(std::runtime_error(message)));
    }
    g_object_unref(server);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
};

HttpServer::HttpServer(Handler handler, Options options) : m_impl(std::make_unique<Impl>()) {
  m_impl->handler = std::move(handler);
  m_impl->options = options;
}

HttpServer::~HttpServer() { stop(); }

std::uint16_t HttpServer::start(std::uint16_t port) {
  std::promise<std::uint16_t> ready;
  auto bound = ready.get_future();
  // `ready` is a local of start taken by reference. start stays blocked in bound.get() until serve
  // has set a value or an exception.
  m_impl->thread = std::thread([this, port, &ready] { m_impl->serve(port, ready); });
  try {
    return bound.get();
  } catch (...) {
    m_impl->thread.join();
    throw;
  }
}

void HttpServer::stop() {
  // After a join the thread is no longer joinable, so a second call, or a call after a failed
  // start, returns here.
  if (!m_impl->thread.joinable()) return;
  // The loop is quit from its own thread, through its context.
  g_main_context_invoke(
      m_impl->context,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      m_impl->loop);
  m_impl->thread.join();
}

}  // namespace sandbox
