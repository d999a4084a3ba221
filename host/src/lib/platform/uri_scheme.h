// Serves the built-in client to the web views under "quenfold-app://localhost/",
// through the same lookup as the local asset server.
#pragma once

namespace quenfold {

class HostApp;

void register_builtin_scheme(HostApp& app);

}  // namespace quenfold
