// Large bridge replies wait here for the page to fetch them over the
// built-in scheme ("/.bridge/reply/<token>"). Building a JS string from
// megabytes of text on the main thread holds up every window for a tenth of
// a second; streaming the same bytes through the scheme does not.
//
// Tokens are random, single-use, bound to the web view that made the request
// and dropped after a minute if never fetched.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <string>

namespace quenfold {

class ReplyStash {
 public:
  static constexpr size_t kInlineLimit = 256 * 1024;
  static constexpr const char* kPathPrefix = "/.bridge/reply/";
  static constexpr const char* kMarker = "#stash:";

  // Keeps `text` for `view`; returns the token.
  std::string put(WebKitWebView* view, std::string text);
  // The text once, to the web view it was kept for.
  std::optional<std::string> take(const std::string& token, WebKitWebView* view);

 private:
  struct Entry {
    WebKitWebView* view;
    std::string text;
    gint64 stored_at;
  };
  void drop_expired();

  std::map<std::string, Entry> m_entries;
};

ReplyStash& reply_stash();

}  // namespace quenfold
