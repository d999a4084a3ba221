#pragma once

#include <string_view>

namespace sandbox::card {

// The text of a file of sandbox/web/card ("script.js", "card_field.html", …),
// built into the program; empty for an unknown name.
std::string_view card_web_file(std::string_view name);

}  // namespace sandbox::card
