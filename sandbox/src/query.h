#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sandbox {

// The parameters of a URL query, form-decoded ("+" is a space, %XX a byte),
// in the order they appear.
class Query {
 public:
  explicit Query(std::string_view raw);

  // The first value of the parameter, or nullopt when it is absent.
  std::optional<std::string> get(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> m_parameters;
};

}  // namespace sandbox
