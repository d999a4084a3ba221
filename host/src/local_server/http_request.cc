/*
 * Turns a request target into an asset path. For example, "/a/b?x=1" gives "a/b", and "/" or "/?x"
 * gives "index.html".
 */
#include "http_request.h"

namespace quenfold {

std::string asset_path_of_target(std::string_view target) {
  const size_t query = target.find('?');
  if (query != std::string_view::npos) target = target.substr(0, query);
  if (target == "/") return "index.html";
  while (!target.empty() && target.front() == '/') target.remove_prefix(1);
  return std::string(target);
}

}  // namespace quenfold
