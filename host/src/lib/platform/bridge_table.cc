/*
 * Holds the bridge's fixed table of operations, pairing each request name with the permission a
 * window must be granted and the handler that serves it. Several operations share one permission,
 * so a single grant covers all of them: sql:execute admits both sql.execute and sql.execute_batch,
 * and fs:read-file admits both fs.read_file and fs.read_piece.
 */
#include <array>

#include "bridge.h"
#include "bridge_ops.h"

namespace quenfold {

namespace {

// Operation -> permission -> handler. Permissions are granted per window in
// config/app.json; an operation whose permission no grant lists is refused.
constexpr std::array kOperations = {
    // SQL service
    Operation{"sql.load", "sql:load", ops::sql_load},
    Operation{"sql.select", "sql:select", ops::sql_select},
    Operation{"sql.execute", "sql:execute", ops::sql_execute},
    Operation{"sql.execute_batch", "sql:execute", ops::sql_execute_batch},
    Operation{"sql.close", "sql:close", ops::sql_close},
    // Paths and files
    Operation{"path.app_data_dir", "path:resolve-directory", ops::path_app_data_dir},
    Operation{"path.join", "path:join", ops::path_join},
    Operation{"fs.exists", "fs:exists", ops::fs_exists},
    Operation{"fs.read_file", "fs:read-file", ops::fs_read_file},
    Operation{"fs.read_piece", "fs:read-file", ops::fs_read_piece},
    Operation{"fs.write_file", "fs:write-file", ops::fs_write_file},
    Operation{"fs.mkdir", "fs:mkdir", ops::fs_mkdir},
    Operation{"fs.remove", "fs:remove", ops::fs_remove},
    Operation{"fs.rename", "fs:rename", ops::fs_rename},
    // Windows
    Operation{"window.create", "webview:create", ops::window_create},
    Operation{"window.close", "window:close", ops::window_close},
    Operation{"window.set_title", "window:set-title", ops::window_set_title},
    // Events and deep links
    Operation{"event.listen", "events:listen", ops::event_listen},
    Operation{"event.unlisten", "events:unlisten", ops::event_unlisten},
    Operation{"event.emit", "events:emit", ops::event_emit},
    Operation{"event.emit_to", "events:emit-to", ops::event_emit_to},
    Operation{"deep_link.get_current", "deep-link:get-current", ops::deep_link_get_current},
    // Dialogs, links, application info
    Operation{"dialog.confirm", "dialog:message", ops::dialog_confirm},
    Operation{"shell.open", "opener:open-url", ops::shell_open},
    Operation{"app.info", "app:info", ops::app_info},
};

}  // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole run and
// callers may keep it without copying; its order is the table's order.
std::span<const Operation> bridge_operations() { return kOperations; }

}  // namespace quenfold
