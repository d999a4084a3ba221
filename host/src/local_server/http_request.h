// How the local asset server reads a request target.
#pragma once

#include <string>
#include <string_view>

namespace quenfold {

// The asset path of a request target: cut at the first "?", "/" alone is
// "index.html", otherwise every leading "/" is removed.
std::string asset_path_of_target(std::string_view target);

}  // namespace quenfold
