#include "uri_scheme.h"

#include <webkit2/webkit2.h>

#include "host_app.h"

namespace quenfold {
namespace {

void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto* app = static_cast<const HostApp*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = app->assets().lookup(path ? path : "");
  if (!asset) {
    GError* failure = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path);
    webkit_uri_scheme_request_finish_error(request, failure);
    g_error_free(failure);
    return;
  }
  const gsize size = asset->body.size();
  auto* body = new std::string(std::move(asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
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
