#pragma once

#include <string_view>

// The texts the link widget stand-in serves: the script a page loads, and
// the page and script of the overlay it draws in an iframe of this origin.
namespace sandbox::link_widget {

extern const std::string_view kInitializeScript;
extern const std::string_view kOverlayPage;
extern const std::string_view kOverlayScript;

}  // namespace sandbox::link_widget
