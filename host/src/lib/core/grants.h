// Permission check run before any bridge operation is dispatched: deny by
// default. A call is allowed when a grant names the calling window's label
// and lists the operation, and the calling page belongs to the built-in
// client's origin.
//
//   GrantChecker grants(config.grants, "quenfold-app://localhost");
//   if (auto status = grants.check("main", page_uri, "sql.select"); !status) refuse(...);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app_config.h"
#include "result.h"

namespace quenfold {

class GrantChecker {
 public:
  GrantChecker(std::vector<GrantConfig> grants, std::string builtin_origin);

  Status check(std::string_view window_label, std::string_view page_uri,
               std::string_view operation) const;

  // True when `uri` is a page of the built-in client (same origin exactly).
  bool is_builtin_page(std::string_view uri) const;

 private:
  std::vector<GrantConfig> m_grants;
  std::string m_builtin_origin;
};

// "scheme://host[:port]" of an absolute hierarchical URI, lower-cased scheme
// and host; empty when the URI has none.
std::string origin_of(std::string_view uri);

}  // namespace quenfold
