/*
 * Bridge operations for the SQL service. Each one checks the database name, the SQL text and the
 * bound values the page sent, then hands the work to call.app.sql() with call.reply_from_worker()
 * and returns ok at once. The helpers in the anonymous namespace turn the JSON arguments into
 * StatementArgs or a list of BatchStatement, so each operation only forwards values that have
 * passed these checks.
 */
#include "bridge_args.h"
#include "bridge_ops.h"

namespace quenfold::ops {
namespace {

// An absent "bind" yields an empty array, so the service always receives an array. A present value
// that is not an array is refused.
Result<nlohmann::json> bind_arg(const Call& call) {
  const nlohmann::json* bind = optional_arg(call, "bind");
  if (!bind) return nlohmann::json::array();
  if (!bind->is_array()) return error("argument \"bind\" must be an array");
  return *bind;
}

Result<std::vector<BatchStatement>> statements_arg(const Call& call) {
  const nlohmann::json* list = optional_arg(call, "statements");
  // A missing list and a non-array list get the same error. An empty array passes and gives an
  // empty batch.
  if (!list || !list->is_array()) return error("argument \"statements\" must be an array");
  std::vector<BatchStatement> statements;
  for (const auto& item : *list) {
    // find is only called on objects; any other item gets item.end(), so the check below refuses
    // it.
    const auto sql = item.is_object() ? item.find("sql") : item.end();
    if (!item.is_object() || sql == item.end() || !sql->is_string()) {
      return error("every statement must be an object with a string \"sql\"");
    }
    BatchStatement statement{sql->get<std::string>()};
    // Unlike the top-level argument, a per-statement "bind" of null is accepted and leaves
    // statement.bind as the struct initialises it.
    if (const auto bind = item.find("bind"); bind != item.end() && !bind->is_null()) {
      if (!bind->is_array()) return error("a statement's \"bind\" must be an array");
      statement.bind = *bind;
    }
    statements.push_back(std::move(statement));
  }
  return statements;
}

// One statement's arguments: the database, the SQL and its bound values.
struct StatementArgs {
  std::string db;
  std::string sql;
  nlohmann::json bind;
};

// Arguments are checked in the order db, sql, bind, and only the first failure is reported.
Result<StatementArgs> statement_args(const Call& call) {
  auto db = string_arg(call, "db");
  if (!db) return db.error();
  auto sql = string_arg(call, "sql");
  if (!sql) return sql.error();
  auto bind = bind_arg(call);
  if (!bind) return bind.error();
  return StatementArgs{std::move(*db), std::move(*sql), std::move(*bind)};
}

}  // namespace

Status sql_load(Call& call) {
  auto db = string_arg(call, "db");
  if (!db) return db.error();
  call.app.sql().load(*db, call.reply_from_worker());
  return ok();
}

Status sql_select(Call& call) {
  auto statement = statement_args(call);
  if (!statement) return statement.error();
  // The names bind into *statement, so sql and bind are moved out of it while db is passed as an
  // lvalue.
  auto& [db, sql, bind] = *statement;
  call.app.sql().select(db, std::move(sql), std::move(bind), call.reply_from_worker());
  return ok();
}

Status sql_execute(Call& call) {
  auto statement = statement_args(call);
  if (!statement) return statement.error();
  auto& [db, sql, bind] = *statement;
  call.app.sql().execute(db, std::move(sql), std::move(bind), call.reply_from_worker());
  return ok();
}

Status sql_execute_batch(Call& call) {
  auto db = string_arg(call, "db");
  if (!db) return db.error();
  auto statements = statements_arg(call);
  if (!statements) return statements.error();
  call.app.sql().execute_batch(*db, std::move(*statements), call.reply_from_worker());
  return ok();
}

Status sql_close(Call& call) {
  // Takes no arguments from the page; the service answers through the worker reply.
  call.app.sql().close_all(call.reply_from_worker());
  return ok();
}

}  // namespace quenfold::ops
