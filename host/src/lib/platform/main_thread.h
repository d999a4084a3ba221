// Hands work from worker threads back to the main loop, where every window
// and every pending bridge reply lives.
#pragma once

#include <functional>

namespace quenfold {

void run_on_main_thread(std::function<void()> job);

}  // namespace quenfold
