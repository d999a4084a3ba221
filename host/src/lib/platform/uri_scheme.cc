/*
 * Answers every request on the built-in scheme. Paths under kUploadPrefix carry pieces of a
 * page-driven file write. Paths under kPathPrefix fetch a stashed reply text or open file once.
 * Anything else is looked up among the built-in assets. Upload pieces are appended on the file
 * worker and answered back on the main thread, while uploads_busy allows one piece per token in
 * flight.
 */
#include "uri_scheme.h"

#include <gio/gunixinputstream.h>
#include <webkit2/webkit2.h>

#include <charconv>
#include <optional>
#include <set>
#include <string_view>

#include "asset_response.h"
#include "host_app.h"
#include "json_text.h"
#include "reply_stash.h"

namespace quenfold {
namespace {

void finish_not_found(WebKitURISchemeRequest* request, const char* path) {
  g_autoptr(GError) failure = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path);
  webkit_uri_scheme_request_finish_error(request, failure);
}

void finish(WebKitURISchemeRequest* request, std::string content, const std::string& type,
            int status = 200) {
  // The size is read before the move empties content.
  const gsize size = content.size();
  // The string moves to the heap so GBytes can use its buffer directly; the free function deletes
  // it when the last reference goes.
  auto* body = new std::string(std::move(content));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// Streams an open file: WebKit reads it off the main thread as the page
// consumes the response.
void finish_with_file(WebKitURISchemeRequest* request, ReplyStash::File file) {
  // The descriptor is released to the stream, which closes it itself (TRUE), so ScopedFd must not
  // close it too.
  g_autoptr(GInputStream) stream = g_unix_input_stream_new(file.fd.release(), TRUE);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(file.size));
  webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

void finish_upload_failure(WebKitURISchemeRequest* request, int status, std::string_view message) {
  std::string json = "{\"error\":";
  append_json_string(json, message);
  finish(request, json + "}", "application/json", status);
}

// The offset a piece says it starts at ("?at=N"), if it says one.
std::optional<uint64_t> piece_offset(WebKitURISchemeRequest* request) {
  // Only "at" is read. A missing query or key, a non-number, or trailing text yields nullopt; for
  // example, "at=12x" fails because parsing stops before "x".
  g_autoptr(GUri) uri =
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  const char* query = uri ? g_uri_get_query(uri) : nullptr;
  if (!query) return std::nullopt;
  g_autoptr(GHashTable) params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr);
  const auto* at = params ? static_cast<const char*>(g_hash_table_lookup(params, "at")) : nullptr;
  if (!at) return std::nullopt;
  uint64_t value = 0;
  const std::string_view text(at);
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> request_body(WebKitURISchemeRequest* request) {
  g_autoptr(GInputStream) body = webkit_uri_scheme_request_get_http_body(request);
  std::string bytes;
  // A request with no body stream counts as an empty piece, not a failure.
  if (!body) return bytes;
  char buffer[65536];
  for (;;) {
    // Reads synchronously in 64 KiB chunks; any read error fails the whole body.
    const gssize n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr);
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// Uploads with a piece being written; the page sends one piece at a time.
std::set<std::string>& uploads_busy() {
  static std::set<std::string> busy;
  return busy;
}

// One piece of a file the page writes through fs.write_url: a PUT of the
// piece's bytes to the upload's address, with "?at=" the offset it starts at.
// Pieces come one at a time and in order; the one that completes the file
// puts it in place. Any failure ends the upload and leaves the target as it
// was. Answers {"written": bytes so far} or {"error": why}.
void receive_piece(WebKitURISchemeRequest* request, HostApp& app, const std::string& token) {
  // This lookup restarts the upload's minute even when the request is then refused.
  auto writer = reply_stash().upload(token, webkit_uri_scheme_request_get_web_view(request));
  if (!writer) return finish_upload_failure(request, 404, "the upload is over or unknown");
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string_view(method) != "PUT") {
    return finish_upload_failure(request, 405, "pieces of an upload are sent with PUT");
  }
  // A second piece arriving while one is on the worker ends the whole upload. The piece in flight
  // still finishes, because its task holds the writer and clears the busy mark itself.
  if (!uploads_busy().insert(token).second) {
    reply_stash().drop(token);
    return finish_upload_failure(request, 409, "two pieces of the file came at once");
  }
  // The offset must equal the bytes written so far; for example, after two 1 MiB pieces the next
  // must say at=2097152.
  const auto at = piece_offset(request);
  auto bytes = request_body(request);
  if (!at || *at != writer->written() || !bytes) {
    // The busy mark is cleared here because no worker task will run to clear it.
    uploads_busy().erase(token);
    reply_stash().drop(token);
    return finish_upload_failure(
        request, 409,
        !bytes ? "the piece could not be read" : "a piece of the file came out of order");
  }
  // The request is kept alive across the worker hop and released only after it is finished on the
  // main thread.
  g_object_ref(request);
  app.file_worker().post([&app, request, token, writer, bytes = std::move(*bytes)]() mutable {
    // The Status is shared so the main-thread task can copy it; written() and done() are read
    // there, after append has returned.
    auto written = std::make_shared<Status>(writer->append(bytes));
    app.run_on_main_thread([request, token, writer, written] {
      uploads_busy().erase(token);
      // A failed append, or the piece that completes the file, drops the token, so no later piece
      // is accepted.
      if (!*written || writer->done()) reply_stash().drop(token);
      if (!*written) {
        finish_upload_failure(request, 500, written->error().message);
      } else {
        finish(request, "{\"written\":" + std::to_string(writer->written()) + "}",
               "application/json");
      }
      g_object_unref(request);
    });
  });
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<HostApp*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const std::string path = raw_path ? raw_path : "";
  if (path.starts_with(ReplyStash::kUploadPrefix)) {
    return receive_piece(request, *app,
                         path.substr(std::string_view(ReplyStash::kUploadPrefix).size()));
  }
  if (path.starts_with(ReplyStash::kPathPrefix)) {
    const std::string token = path.substr(std::string_view(ReplyStash::kPathPrefix).size());
    // take enforces single use and the view binding, so a second fetch, another view or an expired
    // token all answer not found.
    auto content = reply_stash().take(token, webkit_uri_scheme_request_get_web_view(request));
    if (!content) return finish_not_found(request, path.c_str());
    if (auto* file = std::get_if<ReplyStash::File>(&*content)) {
      return finish_with_file(request, std::move(*file));
    }
    // Whatever take returns that is not a File is a string, since take never returns Upload
    // entries.
    return finish(request, std::get<std::string>(std::move(*content)), "application/json");
  }
  AssetResponse response = asset_response(app->assets(), path);
  // Any asset status other than 200 is answered as not found.
  if (response.status != 200) return finish_not_found(request, path.c_str());
  finish(request, std::move(response.body), response.content_type);
}

}  // namespace

void register_builtin_scheme(HostApp& app) {
  WebKitWebContext* context = app.web_context();
  // The app pointer is the handler's data with no destroy notify, so the app must outlive the web
  // context.
  webkit_web_context_register_uri_scheme(context, kBuiltinScheme, answer, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kBuiltinScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBuiltinScheme);
}

}  // namespace quenfold
