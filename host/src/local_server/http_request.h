// The little of HTTP/1.x the local asset server needs: the request head.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quenfold {

struct RequestHead {
  std::string method;
  std::string target;
  size_t content_length = 0;
};

// Parses a complete request head (request line and headers, without the
// final empty line). Nothing when the head is not HTTP/1.x.
std::optional<RequestHead> parse_request_head(std::string_view head);

// The asset path of a request target: cut at the first "?", "/" alone is
// "index.html", otherwise every leading "/" is removed.
std::string asset_path_of_target(std::string_view target);

}  // namespace quenfold
