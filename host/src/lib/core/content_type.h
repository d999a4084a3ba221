// Content type of a built-in client file: ".svg" first, then the file's
// leading bytes (binary and media formats), then the last extension, and
// "text/html" for anything else.
#pragma once

#include <string>
#include <string_view>

namespace quenfold {

std::string content_type_for(std::string_view path, std::string_view bytes);

}  // namespace quenfold
