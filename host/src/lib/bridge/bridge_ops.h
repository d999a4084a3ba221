// Handlers of the bridge operations, grouped by service (see bridge.h for
// what a handler owes its call).
#pragma once

#include "bridge.h"

namespace quenfold::ops {

// SQL
Status sql_load(Call&);
Status sql_select(Call&);
Status sql_execute(Call&);
Status sql_execute_batch(Call&);
Status sql_close(Call&);

// Files and paths
Status path_app_data_dir(Call&);
Status path_join(Call&);
Status fs_exists(Call&);
Status fs_read_file(Call&);
Status fs_read_piece(Call&);
Status fs_read_url(Call&);
Status fs_write_file(Call&);
Status fs_write_url(Call&);
Status fs_mkdir(Call&);
Status fs_remove(Call&);
Status fs_rename(Call&);

// Windows
Status window_create(Call&);
Status window_close(Call&);
Status window_set_title(Call&);

// Events, deep links, dialogs, links, application info
Status event_listen(Call&);
Status event_unlisten(Call&);
Status event_emit(Call&);
Status event_emit_to(Call&);
Status deep_link_get_current(Call&);
Status dialog_confirm(Call&);
Status shell_open(Call&);
Status app_info(Call&);

// Statement files the user picked (chooser or command line), by id
Status dialog_open_statement(Call&);
Status statement_launch_file(Call&);
Status statement_read(Call&);
Status statement_parse_ofx(Call&);

}  // namespace quenfold::ops
