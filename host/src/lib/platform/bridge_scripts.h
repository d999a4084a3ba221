// The page-side halves of the bridge, compiled in from scripts/*.js.
#pragma once

#include <string>

namespace quenfold {

// Isolated-world relay (top-level pages of `builtin_origin` only).
std::string bridge_relay_script(const std::string& builtin_origin);
// Main-world bootstrap defining window.__quenfoldHost for `window_label`.
std::string bridge_bootstrap_script(const std::string& window_label);

inline constexpr const char* kBridgeWorld = "quenfold-bridge";
inline constexpr const char* kBridgeHandler = "quenfold";

}  // namespace quenfold
