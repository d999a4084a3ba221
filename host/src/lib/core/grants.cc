/*
 * Decides whether a bridge call may run. GrantChecker::check first requires the page's origin,
 * computed by origin_of, to equal the built-in origin given at construction, then scans the grant
 * list for one naming both the window label and the operation.
 */
#include "grants.h"

#include <algorithm>
#include <cctype>

namespace quenfold {

std::string origin_of(std::string_view uri) {
  const size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  if (uri.substr(colon + 1, 2) != "//") return {};
  const size_t authority_start = colon + 3;
  const size_t authority_end = uri.find_first_of("/?#", authority_start);
  std::string_view authority = uri.substr(authority_start, authority_end == std::string_view::npos
                                                               ? std::string_view::npos
                                                               : authority_end - authority_start);
  // Credentials never belong to an origin.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.empty()) return {};
  std::string origin(uri.substr(0, colon + 3));
  origin += authority;
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return origin;
}

GrantChecker::GrantChecker(std::vector<GrantConfig> grants, std::string builtin_origin)
    : m_grants(std::move(grants)), m_builtin_origin(std::move(builtin_origin)) {}

bool GrantChecker::is_builtin_page(std::string_view uri) const {
  // With an empty built-in origin no page qualifies, so check refuses every call.
  return !m_builtin_origin.empty() && origin_of(uri) == m_builtin_origin;
}

Status GrantChecker::check(std::string_view window_label, std::string_view page_uri,
                           std::string_view operation) const {
  if (!is_builtin_page(page_uri)) {
    return error("not allowed: the calling page is not part of the built-in client");
  }
  bool window_granted = false;
  // A window may appear in several grants, and any one of them listing the operation is enough;
  // labels and operations match exactly and case-sensitively.
  for (const GrantConfig& grant : m_grants) {
    if (std::find(grant.windows.begin(), grant.windows.end(), window_label) ==
        grant.windows.end()) {
      continue;
    }
    window_granted = true;
    if (std::find(grant.permissions.begin(), grant.permissions.end(), operation) !=
        grant.permissions.end()) {
      return ok();
    }
  }
  // The two refusals tell a window that no grant names apart from an operation missing from the
  // grants it has.
  if (!window_granted) {
    return error("not allowed: no grant covers the window \"" + std::string(window_label) + "\"");
  }
  return error("not allowed: " + std::string(operation) + " is not granted to the window \"" +
               std::string(window_label) + "\"");
}

}  // namespace quenfold
