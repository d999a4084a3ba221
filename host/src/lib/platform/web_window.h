// One top-level window with its web view. Every window has a user content
// manager of its own, so the bridge always knows which window (label) a
// request came from.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app_config.h"
#include "gobject_ptr.h"

namespace quenfold {

class HostApp;

class WebWindow {
 public:
  WebWindow(HostApp& app, const WindowConfig& config);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return m_label; }
  GtkWindow* gtk_window() const { return m_window; }
  WebKitWebView* web_view() const { return m_view; }
  // The address of the page currently shown (empty before the first load).
  std::string page_uri() const;

  void show();
  void load(const std::string& uri);
  void close();
  // Runs `script` in the bridge's isolated world of the top-level page.
  void run_in_bridge_world(const std::string& script);

 private:
  void install_bridge();
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  HostApp& m_app;
  std::string m_label;
  // The toplevel belongs to GTK until it is destroyed, the view to the
  // window that contains it; both are borrowed here.
  GtkWindow* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  GObjectPtr<WebKitUserContentManager> m_content;
  gulong m_message_handler = 0;
};

}  // namespace quenfold
