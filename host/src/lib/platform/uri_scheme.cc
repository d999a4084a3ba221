#include "uri_scheme.h"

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

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto* app = static_cast<const HostApp*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const std::string path = raw_path ? raw_path : "";
  if (path.starts_with(ReplyStash::kPathPrefix)) {
    const std::string token = path.substr(std::string_view(ReplyStash::kPathPrefix).size());
    auto text = reply_stash().take(token, webkit_uri_scheme_request_get_web_view(request));
    if (!text) return finish_not_found(request, path.c_str());
    return finish(request, std::move(*text), "application/json");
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
