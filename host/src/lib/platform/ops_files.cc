/*
 * Bridge operations for paths and the file system. Each handler reads its arguments from the Call
 * and rejects the reply on bad input; otherwise it hands the FileService work to the file worker
 * thread. Results come back as JSON text: file contents travel as base64 strings, and success with
 * nothing to return is the JSON null. on_file_worker is the shared path, running the job on the
 * worker and settling the reply on the main thread.
 */
#include <nlohmann/json.hpp>

#include "base64.h"
#include "bridge_ops.h"
#include "host_app.h"
#include "json_text.h"
#include "main_thread.h"

namespace quenfold::ops {
namespace {

// Runs `work` (returning Result<std::string> of JSON text) on the file worker
// and replies on the main thread.
template <class Work>
void on_file_worker(Call& call, Work work) {
  // The reply and the work are moved into the job, so the worker holds its own reference to the
  // reply until the main-thread job takes it over.
  call.app.file_worker().post([reply = call.reply, work = std::move(work)]() mutable {
    Result<std::string> result = work();
    // Only the main thread may drop the reply (and the web view it holds).
    run_on_main_thread([reply = std::move(reply), result = std::move(result)] {
      if (result) {
        reply->resolve(*result);
      } else {
        reply->reject(result.error().message);
      }
    });
  });
}

// Maps a Status to the JSON text "null" on success and passes its error on otherwise, for
// operations that return nothing.
Result<std::string> null_or_error(const Status& status) {
  if (!status) return status.error();
  return std::string("null");
}

// Produces a quoted, escaped JSON string literal, the form resolve expects for text results.
std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

}  // namespace

void path_app_data_dir(Call& call) {
  // Answers at once on the main thread without going to the worker.
  call.reply->resolve(json_string(call.app.dirs().data().string()));
}

void path_join(Call& call) {
  const nlohmann::json* parts = optional_arg(call, "parts");
  if (!parts || !parts->is_array() || parts->empty()) {
    return call.reply->reject("argument \"parts\" must be a non-empty array of strings");
  }
  std::string joined;
  for (const auto& part : *parts) {
    if (!part.is_string()) return call.reply->reject("argument \"parts\" must hold strings only");
    // The first part is taken as is and each later one is joined onto the result, so ["a", "b"]
    // gives join_paths("a", "b"); an empty leading part leaves joined empty, so ["", "x"] gives
    // "x".
    joined = joined.empty() ? part.get<std::string>() : join_paths(joined, part.get<std::string>());
  }
  call.reply->resolve(json_string(joined));
}

void fs_exists(Call& call) {
  const std::string* path = string_arg(call, "path");
  if (!path) return;
  // files is captured by reference, so the HostApp that owns the FileService must outlive the
  // posted job.
  on_file_worker(call, [&files = call.app.files(), path = *path]() -> Result<std::string> {
    auto found = files.exists(path);
    if (!found) return found.error();
    // A lookup error rejects the call; only a completed lookup answers true or false.
    return std::string(*found ? "true" : "false");
  });
}

void fs_read_file(Call& call) {
  const std::string* path = string_arg(call, "path");
  if (!path) return;
  on_file_worker(call, [&files = call.app.files(), path = *path]() -> Result<std::string> {
    auto bytes = files.read_file(path);
    if (!bytes) return bytes.error();
    return json_string(base64_encode(*bytes));
  });
}

// { size, data }: a piece of a file (base64) and the file's whole size.
void fs_read_piece(Call& call) {
  const std::string* path = string_arg(call, "path");
  if (!path) return;
  // Both offset and length are required even though they are read with optional_arg: a missing
  // value, a negative number or a fractional number is rejected before any work is queued.
  uint64_t at[2] = {0, 0};
  const char* names[2] = {"offset", "length"};
  for (int i = 0; i < 2; ++i) {
    const nlohmann::json* v = optional_arg(call, names[i]);
    if (!v || !v->is_number_unsigned()) {
      return call.reply->reject(std::string("argument \"") + names[i] +
                                "\" must be a whole number of bytes");
    }
    at[i] = v->get<uint64_t>();
  }
  on_file_worker(call,
                 [&files = call.app.files(), path = *path, offset = at[0],
                  length = at[1]]() -> Result<std::string> {
                   auto piece = files.read_piece(path, offset, length);
                   if (!piece) return piece.error();
                   // Builds {"size":N,"data":"..."} by hand, where size is the whole file's size,
                   // not the length of the piece.
                   return "{\"size\":" + std::to_string(piece->size) +
                          ",\"data\":" + json_string(base64_encode(piece->bytes)) + "}";
                 });
}

void fs_write_file(Call& call) {
  const std::string* path = string_arg(call, "path");
  // "data" is read only once "path" is present, so one null check covers both arguments.
  const std::string* data = path ? string_arg(call, "data") : nullptr;
  if (!data) return;
  std::optional<unsigned> mode;
  if (const nlohmann::json* m = optional_arg(call, "mode")) {
    // 07777 is 4095, so 0o600 (384) passes while 4096 or more is rejected; the limit admits the
    // setuid, setgid and sticky bits as well as the permission bits.
    if (!m->is_number_unsigned() || m->get<uint64_t>() > 07777) {
      return call.reply->reject("argument \"mode\" must be a permission number such as 0o600");
    }
    mode = m->get<unsigned>();
  }
  on_file_worker(
      call, [&files = call.app.files(), path = *path, data = *data, mode]() -> Result<std::string> {
        // The base64 decoding runs on the worker, not on the main thread.
        auto bytes = base64_decode(data);
        if (!bytes) return error("argument \"data\" is not valid base64");
        return null_or_error(files.write_file(path, *bytes, mode));
      });
}

void fs_mkdir(Call& call) {
  const std::string* path = string_arg(call, "path");
  if (!path) return;
  const nlohmann::json* recursive = optional_arg(call, "recursive");
  // Only the JSON boolean true selects Recursive; a missing value, false or a string such as
  // "true" all give Single.
  const MkdirMode mode = recursive && recursive->is_boolean() && recursive->get<bool>()
                             ? MkdirMode::Recursive
                             : MkdirMode::Single;
  on_file_worker(call, [&files = call.app.files(), path = *path, mode] {
    return null_or_error(files.mkdir(path, mode));
  });
}

void fs_remove(Call& call) {
  const std::string* path = string_arg(call, "path");
  if (!path) return;
  on_file_worker(call, [&files = call.app.files(), path = *path] {
    return null_or_error(files.remove(path));
  });
}

void fs_rename(Call& call) {
  const std::string* from = string_arg(call, "from");
  // "to" is read only once "from" is present, the same chaining as in fs_write_file.
  const std::string* to = from ? string_arg(call, "to") : nullptr;
  if (!to) return;
  on_file_worker(call, [&files = call.app.files(), from = *from, to = *to] {
    return null_or_error(files.rename(from, to));
  });
}

}  // namespace quenfold::ops
