// Large bridge replies wait here for the page to fetch them over the
// built-in scheme ("/.bridge/reply/<token>"). Building a JS string from
// megabytes of text on the main thread holds up every window for a tenth of
// a second; streaming the same bytes through the scheme does not.
//
// Tokens are random, single-use, bound to the web view that made the request
// and dropped after a minute if never fetched. Besides reply texts the stash
// holds open files whose bytes the page fetches as they are (fs.read_url).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "scoped_fd.h"

namespace quenfold {

class ReplyStash {
 public:
  static constexpr size_t kInlineLimit = 256 * 1024;
  static constexpr const char* kPathPrefix = "/.bridge/reply/";
  static constexpr const char* kMarker = "#stash:";

  struct File {
    ScopedFd fd;
    uint64_t size = 0;
  };
  using Content = std::variant<std::string, File>;

  // Keeps `text` or an open file for `view`; returns the token.
  std::string put(WebKitWebView* view, Content content);
  // The content once, to the web view it was kept for.
  std::optional<Content> take(const std::string& token, WebKitWebView* view);

 private:
  struct Entry {
    WebKitWebView* view;
    Content content;
    gint64 stored_at;
  };
  void drop_expired();

  std::map<std::string, Entry> m_entries;
};

ReplyStash& reply_stash();

}  // namespace quenfold
