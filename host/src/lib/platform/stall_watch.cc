/*
 * Ticks every 5 ms on the default main context and logs at debug level any tick that arrived 20 ms
 * or more after it was due.
 */
#include "stall_watch.h"

#include <glib.h>

#include <string>

#include "log.h"

namespace quenfold {

void watch_main_loop_stalls() {
  constexpr guint kTickMs = 5;
  constexpr gint64 kReportUs = 20000;
  static gint64 last_tick = 0;
  last_tick = g_get_monotonic_time();
  g_timeout_add(
      kTickMs,
      [](gpointer) -> gboolean {
        const gint64 now = g_get_monotonic_time();
        // Lateness is the gap minus the 5 ms period; for example, 30 ms between ticks reports 25
        // ms.
        const gint64 late = now - last_tick - kTickMs * 1000;
        if (late >= kReportUs) {
          log::debug("[host] main loop stalled for " + std::to_string(late / 1000) + " ms");
        }
        last_tick = now;
        return G_SOURCE_CONTINUE;
      },
      nullptr);
}

}  // namespace quenfold
