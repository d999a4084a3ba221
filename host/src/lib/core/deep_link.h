// Deep links from a command line and the URLs that shellOpen accepts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenfold {

// The deep link carried by a command line: exactly one argument after the
// program name, and it parses as a URL of `scheme`. Anything else yields
// nothing.
std::optional<std::string> deep_link_from_command_line(const std::vector<std::string>& argv,
                                                       std::string_view scheme);

// True when `text` is an absolute URL ("scheme:rest", RFC 3986 scheme
// characters, no white space or control characters).
bool parses_as_url(std::string_view text);
std::string url_scheme(std::string_view url);

// Longer URLs are refused before they are looked at.
inline constexpr size_t kMaxShellOpenUrlBytes = 32 * 1024;

// ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ (ECMAScript), in linear time.
bool shell_open_allowed(std::string_view url);

}  // namespace quenfold
