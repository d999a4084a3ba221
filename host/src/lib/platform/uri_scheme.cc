#include "uri_scheme.h"

#include <gio/gunixinputstream.h>
#include <webkit2/webkit2.h>

#include "asset_response.h"
#include "host_app.h"
#include "reply_stash.h"

namespace quenfold {
namespace {

void finish_not_found(WebKitURISchemeRequest* request, const char* path) {
  g_autoptr(GError) failure = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path);
  webkit_uri_scheme_request_finish_error(request, failure);
}

void finish(WebKitURISchemeRequest* request, std::string content, const std::string& type) {
  const gsize size = content.size();
  auto* body = new std::string(std::move(content));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// Streams an open file: WebKit reads it off the main thread as the page
// consumes the response.
void finish_with_file(WebKitURISchemeRequest* request, ReplyStash::File file) {
  g_autoptr(GInputStream) stream = g_unix_input_stream_new(file.fd.release(), TRUE);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(file.size));
  webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto* app = static_cast<const HostApp*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const std::string path = raw_path ? raw_path : "";
  if (path.starts_with(ReplyStash::kPathPrefix)) {
    const std::string token = path.substr(std::string_view(ReplyStash::kPathPrefix).size());
    auto content = reply_stash().take(token, webkit_uri_scheme_request_get_web_view(request));
    if (!content) return finish_not_found(request, path.c_str());
    if (auto* file = std::get_if<ReplyStash::File>(&*content)) {
      return finish_with_file(request, std::move(*file));
    }
    return finish(request, std::get<std::string>(std::move(*content)), "application/json");
  }
  AssetResponse response = asset_response(app->assets(), path);
  if (response.status != 200) return finish_not_found(request, path.c_str());
  finish(request, std::move(response.body), response.content_type);
}

}  // namespace

void register_builtin_scheme(HostApp& app) {
  WebKitWebContext* context = app.web_context();
  webkit_web_context_register_uri_scheme(context, kBuiltinScheme, answer, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kBuiltinScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBuiltinScheme);
}

}  // namespace quenfold
