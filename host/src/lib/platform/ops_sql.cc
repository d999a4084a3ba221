/*
 * Bridge operations that pass SQL work from pages to the SqlService: loading a database,
 * selecting, executing one statement or a batch, and closing. Arguments are validated on the main
 * thread. The service answers through a callback, which to_page wraps so that the reply is settled
 * back on the main thread.
 */
#include "bridge_ops.h"
#include "host_app.h"
#include "main_thread.h"

namespace quenfold::ops {
namespace {

// Sends a service reply (delivered on a worker thread) back to the page.
SqlService::Reply to_page(const ReplyPtr& reply) {
  // The reply moves on to the main thread: its last reference (and the web
  // view it holds) must never be dropped on the worker.
  return [reply](Result<std::string> result) mutable {
    run_on_main_thread([reply = std::move(reply), result = std::move(result)] {
      if (result) {
        reply->resolve(*result);
      } else {
        reply->reject(result.error().message);
      }
    });
  };
}

const nlohmann::json* bind_arg(Call& call) {
  // A missing "bind" becomes this shared empty array, so the service always receives an array; a
  // value that is not an array is rejected and yields nullptr.
  static const nlohmann::json kEmpty = nlohmann::json::array();
  const nlohmann::json* bind = optional_arg(call, "bind");
  if (!bind) return &kEmpty;
  if (!bind->is_array()) {
    call.reply->reject("argument \"bind\" must be an array");
    return nullptr;
  }
  return bind;
}

}  // namespace

void sql_load(Call& call) {
  const std::string* db = string_arg(call, "db");
  if (!db) return;
  call.app.sql().load(*db, to_page(call.reply));
}

void sql_select(Call& call) {
  const std::string* db = string_arg(call, "db");
  const std::string* sql = db ? string_arg(call, "sql") : nullptr;
  // Each argument is read only after the previous one succeeded, so bind_arg's nullptr stands for
  // every failure.
  const nlohmann::json* bind = sql ? bind_arg(call) : nullptr;
  if (!bind) return;
  call.app.sql().select(*db, *sql, *bind, to_page(call.reply));
}

void sql_execute(Call& call) {
  const std::string* db = string_arg(call, "db");
  const std::string* sql = db ? string_arg(call, "sql") : nullptr;
  const nlohmann::json* bind = sql ? bind_arg(call) : nullptr;
  if (!bind) return;
  call.app.sql().execute(*db, *sql, *bind, to_page(call.reply));
}

void sql_execute_batch(Call& call) {
  const std::string* db = string_arg(call, "db");
  if (!db) return;
  const nlohmann::json* list = optional_arg(call, "statements");
  if (!list || !list->is_array())
    return call.reply->reject("argument \"statements\" must be an array");
  std::vector<BatchStatement> statements;
  // The whole list is checked before anything is handed to the service, so one malformed item
  // rejects the batch and none of its statements runs.
  for (const auto& item : *list) {
    const auto sql = item.is_object() ? item.find("sql") : item.end();
    if (!item.is_object() || sql == item.end() || !sql->is_string()) {
      return call.reply->reject("every statement must be an object with a string \"sql\"");
    }
    BatchStatement statement{sql->get<std::string>()};
    // An absent or null "bind" leaves the statement's default bind in place; any other value that
    // is not an array rejects the batch.
    if (const auto bind = item.find("bind"); bind != item.end() && !bind->is_null()) {
      if (!bind->is_array()) return call.reply->reject("a statement's \"bind\" must be an array");
      statement.bind = *bind;
    }
    statements.push_back(std::move(statement));
  }
  call.app.sql().execute_batch(*db, std::move(statements), to_page(call.reply));
}

// Takes no arguments; close_all acts on the service as a whole rather than on one "db".
void sql_close(Call& call) { call.app.sql().close_all(to_page(call.reply)); }

}  // namespace quenfold::ops
