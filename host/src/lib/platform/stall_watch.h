// Diagnostic for QUENFOLD_LOG=debug: reports every main-loop iteration that
// held the loop up for 20 ms or more ("[host] main loop stalled for N ms"),
// so work that should run on a worker shows up in the log.
#pragma once

namespace quenfold {

void watch_main_loop_stalls();

}  // namespace quenfold
