/*
 * Builds one toplevel GTK window around a WebKit view that has its own user content manager. The
 * bridge scripts and message handler are installed on that manager before the view is created with
 * it. Page messages arrive in on_message, are wrapped in a PendingReply and passed to
 * dispatch_bridge_request with the window's label and current page address. close destroys the
 * toplevel from an idle source. The destroy signal then clears m_window and has the app forget the
 * window, which deletes this object.
 */
#include "web_window.h"

#include "bridge.h"
#include "bridge_scripts.h"
#include "host_app.h"
#include "json_text.h"
#include "pending_reply.h"

namespace quenfold {
namespace {

// One of the built-in icons, when it is a PNG image (the other formats are
// for other desktops).
GObjectPtr<GdkPixbuf> builtin_icon(const HostApp& app, const std::string& path) {
  // Only PNG assets become icons. A missing asset, another type or a failed decode gives an empty
  // pointer, which the caller skips.
  auto asset = app.assets().lookup(path);
  if (!asset || asset->content_type != "image/png") return {};
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  const bool written = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(asset->body.data()), asset->body.size(), nullptr);
  // Closed once either way: the loader wants it even after a failed write.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  if (!written || !closed) return {};
  // The pixbuf belongs to the loader, so a reference is taken before g_autoptr frees the loader.
  return retain(gdk_pixbuf_loader_get_pixbuf(loader));
}

}  // namespace

WebWindow::WebWindow(HostApp& app, const WindowConfig& config) : m_app(app), m_label(config.label) {
  // The manager must hold the bridge before the view is built with it, so the scripts apply from
  // the first load.
  m_content = adopt(webkit_user_content_manager_new());
  install_bridge();

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  const RunOptions& options = app.options();
  // Developer extras are on for automation or a visible page console; console output goes to
  // stdout only in the latter case.
  webkit_settings_set_enable_developer_extras(settings,
                                              options.automation || options.shows_page_console());
  webkit_settings_set_enable_write_console_messages_to_stdout(settings,
                                                              options.shows_page_console());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  m_view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(),
                                   "user-content-manager", m_content.get(), "settings", settings,
                                   "is-controlled-by-automation", options.automation, nullptr));

  m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(m_window, config.title.c_str());
  gtk_window_set_default_size(m_window, config.width, config.height);
  // The minimum is applied to both the window hints and the view's size request, and only when
  // either bound is positive.
  if (config.min_width > 0 || config.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(m_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_widget_set_size_request(GTK_WIDGET(m_view), config.min_width, config.min_height);
  }
  std::vector<GObjectPtr<GdkPixbuf>> icons;
  for (const std::string& path : app.config().icons) {
    if (auto icon = builtin_icon(app, path)) icons.push_back(std::move(icon));
  }
  // g_autoptr frees only the list cells; the pixbufs stay owned by icons until the end of the
  // constructor.
  g_autoptr(GList) icon_list = nullptr;  // borrows the pixbufs
  // Prepending from the back keeps the configured icon order.
  for (auto it = icons.rbegin(); it != icons.rend(); ++it) {
    icon_list = g_list_prepend(icon_list, it->get());
  }
  gtk_window_set_icon_list(m_window, icon_list);

  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
  g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
  // Pages cannot open windows of their own; links leave through shellOpen.
  g_signal_connect(m_view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  g_signal_connect(m_view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     static_cast<WebWindow*>(self)->close();
                   }),
                   this);
}

WebWindow::~WebWindow() {
  // The message handler goes first so no page message reaches a window being torn down.
  if (m_message_handler) g_signal_handler_disconnect(m_content.get(), m_message_handler);
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      m_content.get(), kBridgeHandler, kBridgeWorld);
  // m_window is null when destruction came through on_destroy. Otherwise the signal handlers
  // carrying this are removed before the widget is destroyed, so on_destroy does not run for an
  // object already being deleted.
  if (m_window) {
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_window, this);
    gtk_widget_destroy(GTK_WIDGET(m_window));
  }
}

void WebWindow::install_bridge() {
  // Both scripts are limited to top frames whose address lies under the built-in origin.
  const std::string pattern = std::string(kBuiltinOrigin) + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};

  // The relay runs in the isolated bridge world; the bootstrap runs in the page's own world and is
  // given this window's label.
  g_autoptr(WebKitUserScript) relay = webkit_user_script_new_for_world(
      bridge_relay_script(kBuiltinOrigin).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
  webkit_user_content_manager_add_script(m_content.get(), relay);

  g_autoptr(WebKitUserScript) bootstrap = webkit_user_script_new(
      bridge_bootstrap_script(m_label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(m_content.get(), bootstrap);

  webkit_user_content_manager_register_script_message_handler_with_reply(
      m_content.get(), kBridgeHandler, kBridgeWorld);
  m_message_handler = g_signal_connect(
      m_content.get(),
      (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
      G_CALLBACK(on_message), this);
}

// The web view's side of the bridge: the message's text in, the reply to the
// page's promise out; everything between is dispatch_bridge_request.
gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // The sink exists before any check, so even a malformed message answers the page's promise.
  auto sink = std::make_unique<PendingReply>(reply, jsc_value_get_context(message), window->m_view);
  if (!jsc_value_is_string(message)) {
    Reply("bridge", std::move(sink)).reject("a request must be a JSON string");
    // TRUE tells WebKit this handler has taken charge of the reply.
    return TRUE;
  }
  // The text is read as bytes with an explicit size, so an embedded NUL does not cut it short.
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(message);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const std::string page_uri = window->page_uri();
  dispatch_bridge_request(window->m_app, Caller{window->m_label, page_uri},
                          std::string_view(data, size), std::move(sink));
  return TRUE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // Cleared first so the destructor, reached through forget_window, does not destroy the widget
  // that is already dying.
  window->m_window = nullptr;
  // Deletes this window object.
  window->m_app.forget_window(window->m_label);
}

std::string WebWindow::page_uri() const {
  const char* uri = webkit_web_view_get_uri(m_view);
  return uri ? uri : "";
}

void WebWindow::show() { gtk_widget_show_all(GTK_WIDGET(m_window)); }

void WebWindow::load(const std::string& uri) { webkit_web_view_load_uri(m_view, uri.c_str()); }

void WebWindow::close() {
  // Once the toplevel is gone there is nothing left to close.
  if (!m_window) return;
  // Destroy from the main loop: the caller may be inside one of our signals.
  // The idle source owns a reference to the window until it has run.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(data));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(m_window), g_object_unref);
}

void WebWindow::run_in_bridge_world(const std::string& script) {
  // No cancellable or callback is given, so the script's result and any error are discarded.
  webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, kBridgeWorld, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace quenfold
