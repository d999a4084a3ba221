// Handlers of the bridge operations, grouped by service. Each replies
// through call.reply, at once or later on the main thread.
#pragma once

#include "bridge.h"

namespace quenfold::ops {

// SQL
void sql_load(Call&);
void sql_select(Call&);
void sql_execute(Call&);
void sql_execute_batch(Call&);
void sql_close(Call&);

// Files and paths
void path_app_data_dir(Call&);
void path_join(Call&);
void fs_exists(Call&);
void fs_read_piece(Call&);
void fs_read_file(Call&);
void fs_write_file(Call&);
void fs_mkdir(Call&);
void fs_remove(Call&);
void fs_rename(Call&);

// Windows
void window_create(Call&);
void window_close(Call&);
void window_set_title(Call&);

// Events, deep links, dialogs, links, application info
void event_listen(Call&);
void event_unlisten(Call&);
void event_emit(Call&);
void event_emit_to(Call&);
void deep_link_get_current(Call&);
void dialog_confirm(Call&);
void shell_open(Call&);
void app_info(Call&);

}  // namespace quenfold::ops
