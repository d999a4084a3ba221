// Large bridge replies wait here for the page to fetch them over the
// built-in scheme ("/.bridge/reply/<token>"). Building a JS string from
// megabytes of text on the main thread holds up every window for a tenth of
// a second; streaming the same bytes through the scheme does not.
//
// Tokens are random, single-use, bound to the web view that made the request
// and dropped after a minute if never fetched. Besides reply texts the stash
// holds open files whose bytes the page fetches as they are (fs.read_url),
// and files the page writes piece by piece (fs.write_url): those stay for as
// long as pieces keep coming, each within a minute of the last.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "file_service.h"
#include "scoped_fd.h"

namespace quenfold {

class ReplyStash {
 public:
  static constexpr size_t kInlineLimit = 256 * 1024;
  static constexpr const char* kPathPrefix = "/.bridge/reply/";
  static constexpr const char* kUploadPrefix = "/.bridge/upload/";
  static constexpr const char* kMarker = "#stash:";

  struct File {
    ScopedFd fd;
    uint64_t size = 0;
  };
  using Upload = std::shared_ptr<FileWriter>;
  using Content = std::variant<std::string, File, Upload>;

  // Keeps `text`, an open file or a file being written for `view`; returns
  // the token.
  std::string put(WebKitWebView* view, Content content);
  // A text or an open file once, to the web view it was kept for.
  std::optional<Content> take(const std::string& token, WebKitWebView* view);
  // The file being written under `token`, for the web view it was opened for;
  // the minute starts again. Null when there is none.
  Upload upload(const std::string& token, WebKitWebView* view);
  void drop(const std::string& token);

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
