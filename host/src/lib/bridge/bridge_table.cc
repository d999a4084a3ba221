#include <array>

#include "bridge.h"
#include "bridge_ops.h"

namespace quenfold {

namespace {

// Every operation a page can name, with its handler, grouped by service. The
// grant in config/app.json lists by name what each window may call; an
// operation no grant lists is refused (window.set_title, on purpose).
constexpr std::array kOperations = {
    // SQL service
    Operation{"sql.load", ops::sql_load},
    Operation{"sql.select", ops::sql_select},
    Operation{"sql.execute", ops::sql_execute},
    Operation{"sql.execute_batch", ops::sql_execute_batch},
    Operation{"sql.close", ops::sql_close},
    // Paths and files
    Operation{"path.app_data_dir", ops::path_app_data_dir},
    Operation{"path.join", ops::path_join},
    Operation{"fs.exists", ops::fs_exists},
    Operation{"fs.read_file", ops::fs_read_file},
    Operation{"fs.read_piece", ops::fs_read_piece},
    Operation{"fs.read_url", ops::fs_read_url},
    Operation{"fs.write_file", ops::fs_write_file},
    Operation{"fs.write_url", ops::fs_write_url},
    Operation{"fs.mkdir", ops::fs_mkdir},
    Operation{"fs.remove", ops::fs_remove},
    Operation{"fs.rename", ops::fs_rename},
    // Windows
    Operation{"window.create", ops::window_create},
    Operation{"window.close", ops::window_close},
    Operation{"window.set_title", ops::window_set_title},
    // Events and deep links
    Operation{"event.listen", ops::event_listen},
    Operation{"event.unlisten", ops::event_unlisten},
    Operation{"event.emit", ops::event_emit},
    Operation{"event.emit_to", ops::event_emit_to},
    Operation{"deep_link.get_current", ops::deep_link_get_current},
    // Dialogs, links, application info
    Operation{"dialog.confirm", ops::dialog_confirm},
    Operation{"shell.open", ops::shell_open},
    Operation{"app.info", ops::app_info},
    // Statement files the user picked (chooser or command line), by id
    Operation{"dialog.open_statement", ops::dialog_open_statement},
    Operation{"statement.launch_file", ops::statement_launch_file},
    Operation{"statement.read", ops::statement_read},
    Operation{"statement.parse_ofx", ops::statement_parse_ofx},
};

}  // namespace

std::span<const Operation> bridge_operations() { return kOperations; }

}  // namespace quenfold
