/*
 * Handlers for path and file operations. Path handlers answer at once. File handlers check their
 * arguments on the calling thread and return an error at once when one is wrong; otherwise they
 * post the file work to the file worker and settle the reply on the main thread. File bytes travel
 * as base64 inside JSON, except in fs.read_url and fs.write_url, which answer with an open file or
 * writer for raw transfer.
 */
#include <nlohmann/json.hpp>

#include "base64.h"
#include "bridge_args.h"
#include "bridge_ops.h"
#include "json_text.h"

namespace quenfold::ops {
namespace {

// Turns a Status into the reply text "null" on success, or its error.
Result<std::string> null_or_error(const Status& status) {
  if (!status) return status.error();
  return std::string("null");
}

// Returns text as a quoted, escaped JSON string.
std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// Absent or null means no mode. Otherwise the value must be a non-negative integer no larger than
// octal 7777 (4095): 420 (0o644) passes, while 4096, -1 and 6.5 are refused.
Result<std::optional<unsigned>> mode_arg(const Call& call) {
  const nlohmann::json* mode = optional_arg(call, "mode");
  if (!mode) return std::optional<unsigned>();
  if (!mode->is_number_unsigned() || mode->get<uint64_t>() > 07777) {
    return error("argument \"mode\" must be a permission number such as 0o600");
  }
  return std::optional<unsigned>(mode->get<unsigned>());
}

}  // namespace

Status path_app_data_dir(Call& call) {
  call.reply->resolve(json_string(call.app.dirs().data().string()));
  return ok();
}

// Folds the parts left to right: ["a","b","c"] becomes join_paths(join_paths("a","b"),"c"). While
// the result is still empty, the next part is taken as it stands.
Status path_join(Call& call) {
  const nlohmann::json* parts = optional_arg(call, "parts");
  if (!parts || !parts->is_array() || parts->empty()) {
    return error("argument \"parts\" must be a non-empty array of strings");
  }
  std::string joined;
  for (const auto& part : *parts) {
    if (!part.is_string()) return error("argument \"parts\" must hold strings only");
    joined = joined.empty() ? part.get<std::string>() : join_paths(joined, part.get<std::string>());
  }
  call.reply->resolve(json_string(joined));
  return ok();
}

Status fs_exists(Call& call) {
  auto path = string_arg(call, "path");
  if (!path) return path.error();
  // Captures the service by reference and the path by copy, because the Call and its args do not
  // outlive the handler's return.
  return on_file_worker(call, [&files = call.app.files(), path = *path]() -> Result<std::string> {
    auto found = files.exists(path);
    if (!found) return found.error();
    return std::string(*found ? "true" : "false");
  });
}

Status fs_read_file(Call& call) {
  auto path = string_arg(call, "path");
  if (!path) return path.error();
  return on_file_worker(call, [&files = call.app.files(), path = *path]() -> Result<std::string> {
    auto bytes = files.read_file(path);
    if (!bytes) return bytes.error();
    return json_string(base64_encode(*bytes));
  });
}

// { size, data }: a piece of a file (base64) and the file's whole size.
Status fs_read_piece(Call& call) {
  auto path = string_arg(call, "path");
  if (!path) return path.error();
  // Both numbers are required, even though they are read with optional_arg.
  uint64_t at[2] = {0, 0};
  const char* names[2] = {"offset", "length"};
  for (int i = 0; i < 2; ++i) {
    const nlohmann::json* v = optional_arg(call, names[i]);
    if (!v || !v->is_number_unsigned()) {
      return error(std::string("argument \"") + names[i] + "\" must be a whole number of bytes");
    }
    at[i] = v->get<uint64_t>();
  }
  return on_file_worker(call,
                        [&files = call.app.files(), path = *path, offset = at[0],
                         length = at[1]]() -> Result<std::string> {
                          auto piece = files.read_piece(path, offset, length);
                          if (!piece) return piece.error();
                          // For example {"size":1234,"data":"..."}, where size is the whole file's
                          // size and not the piece's.
                          return "{\"size\":" + std::to_string(piece->size) +
                                 ",\"data\":" + json_string(base64_encode(piece->bytes)) + "}";
                        });
}

// Opens the file on the file worker and answers with the address the page
// fetches its bytes from, raw: no base64 and no JSON for a large file.
Status fs_read_url(Call& call) {
  auto path = string_arg(call, "path");
  if (!path) return path.error();
  call.app.file_worker().post([&host = call.app, &files = call.app.files(), reply = call.reply,
                               path = std::move(*path)]() mutable {
    // Held in a shared_ptr so the job handed to run_on_main_thread stays copyable, as
    // std::function requires.
    auto file = std::make_shared<Result<FileService::OpenFile>>(files.open_for_reading(path));
    host.run_on_main_thread([reply = std::move(reply), file = std::move(file)]() mutable {
      if (!*file) return reply->reject((*file).error().message);
      // The descriptor and size go to the reply, which serves the raw bytes to the page.
      reply->resolve_with_file(std::move((*file)->fd), (*file)->size);
    });
  });
  return ok();
}

Status fs_write_file(Call& call) {
  auto path = string_arg(call, "path");
  if (!path) return path.error();
  auto data = string_arg(call, "data");
  if (!data) return data.error();
  auto mode = mode_arg(call);
  if (!mode) return mode.error();
  return on_file_worker(call,
                        [&files = call.app.files(), path = std::move(*path),
                         data = std::move(*data), mode = *mode]() -> Result<std::string> {
                          // Decoding happens on the worker; text that is not valid base64 fails
                          // the call without writing anything.
                          auto bytes = base64_decode(data);
                          if (!bytes) return error("argument \"data\" is not valid base64");
                          return null_or_error(files.write_file(path, *bytes, mode));
                        });
}

// Opens the file for `size` bytes on the file worker and answers with the
// address the page puts them to, raw and in pieces: no base64 and no JSON for
// a large file.
Status fs_write_url(Call& call) {
  auto path = string_arg(call, "path");
  if (!path) return path.error();
  const nlohmann::json* size = optional_arg(call, "size");
  if (!size || !size->is_number_unsigned()) {
    return error("argument \"size\" must be a whole number of bytes");
  }
  auto mode = mode_arg(call);
  if (!mode) return mode.error();
  call.app.file_worker().post([&host = call.app, &files = call.app.files(), reply = call.reply,
                               path = std::move(*path), size = size->get<uint64_t>(),
                               mode = *mode]() mutable {
    // Shared for the same reason as in fs_read_url: the main-thread job must stay copyable.
    auto writer = std::make_shared<Result<std::unique_ptr<FileWriter>>>(
        files.open_for_writing(path, size, mode));
    host.run_on_main_thread([reply = std::move(reply), writer = std::move(writer)]() mutable {
      if (!*writer) return reply->reject((*writer).error().message);
      reply->resolve_with_upload(std::move(**writer));
    });
  });
  return ok();
}

Status fs_mkdir(Call& call) {
  auto path = string_arg(call, "path");
  if (!path) return path.error();
  const nlohmann::json* recursive = optional_arg(call, "recursive");
  // Recursive only for a true boolean; any other value, such as 1 or "yes", means a single
  // directory.
  const MkdirMode mode = recursive && recursive->is_boolean() && recursive->get<bool>()
                             ? MkdirMode::Recursive
                             : MkdirMode::Single;
  return on_file_worker(call, [&files = call.app.files(), path = *path, mode] {
    return null_or_error(files.mkdir(path, mode));
  });
}

Status fs_remove(Call& call) {
  auto path = string_arg(call, "path");
  if (!path) return path.error();
  return on_file_worker(call, [&files = call.app.files(), path = *path] {
    return null_or_error(files.remove(path));
  });
}

Status fs_rename(Call& call) {
  auto from = string_arg(call, "from");
  if (!from) return from.error();
  // Both paths are required; "from" is checked first, so its error is reported when both are
  // wrong.
  auto to = string_arg(call, "to");
  if (!to) return to.error();
  return on_file_worker(call, [&files = call.app.files(), from = *from, to = *to] {
    return null_or_error(files.rename(from, to));
  });
}

}  // namespace quenfold::ops
