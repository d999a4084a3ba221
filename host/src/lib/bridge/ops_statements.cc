// Statement files: the native chooser, the file named on the command line,
// reading a picked file and reading OFX/QFX through libofx. Pages name picked
// files by id only, so nothing here reads a path a page made up.
#include <nlohmann/json.hpp>

#include "base64.h"
#include "bridge_args.h"
#include "bridge_ops.h"
#include "ofx_statement.h"

namespace quenfold::ops {
namespace {

std::string picked_json(const std::optional<PickedFile>& file) {
  if (!file) return "null";
  return nlohmann::json({{"id", file->id}, {"name", file->name}})
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The picked file named by the argument "file".
Result<PickedFile> picked_arg(Call& call) {
  auto id = string_arg(call, "file");
  if (!id) return id.error();
  auto file = call.app.statement_files().find(*id);
  if (!file) return error("no file was chosen under the id \"" + *id + "\"");
  return *file;
}

}  // namespace

Status dialog_open_statement(Call& call) {
  return call.app.choose_statement_file(
      call.window_label,
      [reply = call.reply](std::optional<PickedFile> file) { reply->resolve(picked_json(file)); });
}

Status statement_launch_file(Call& call) {
  call.reply->resolve(picked_json(call.app.take_launch_statement_file()));
  return ok();
}

Status statement_read(Call& call) {
  auto file = picked_arg(call);
  if (!file) return file.error();
  return on_file_worker(call, [file = *file]() -> Result<std::string> {
    auto bytes = read_statement_file(file.path);
    if (!bytes) return error(file.name + ": " + bytes.error().message);
    nlohmann::json out = {{"name", file.name}, {"data", base64_encode(*bytes)}};
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  });
}

Status statement_parse_ofx(Call& call) {
  if (optional_arg(call, "file")) {
    auto file = picked_arg(call);
    if (!file) return file.error();
    return on_file_worker(call, [file = *file]() -> Result<std::string> {
      auto statement = read_ofx_statement(file.path);
      if (!statement) return error(file.name + ": " + statement.error().message);
      return ofx_statement_json(*statement);
    });
  }
  auto data = string_arg(call, "data");
  if (!data) return data.error();
  return on_file_worker(
      call,
      [data = *data, scratch = call.app.dirs().cache() / "statements"]() -> Result<std::string> {
        auto bytes = base64_decode(data);
        if (!bytes) return error("argument \"data\" is not valid base64");
        auto statement = read_ofx_statement_bytes(*bytes, scratch);
        if (!statement) return statement.error();
        return ofx_statement_json(*statement);
      });
}

}  // namespace quenfold::ops
