// The session file's bytes on their way through the host: written by a page
// as base64, stored with owner-only permissions, read back as base64 inside
// a JSON string. Also the raw input as page-supplied base64 and as the JSON
// the page parses.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "base64.h"
#include "file_service.h"
#include "fuzz_check.h"
#include "fuzz_temp_dir.h"
#include "json_text.h"

namespace fs = std::filesystem;

namespace {

const quenfold::FileService& files() {
  static const FuzzTempDir temp("session");
  static const quenfold::FileService service = [] {
    const fs::path& base = temp.path;
    auto dirs = quenfold::AppDirs::under({base / "data", base / "config", base / "cache"},
                                         "com.quenfold.app");
    fs::create_directories(dirs.data());
    return quenfold::FileService(dirs);
  }();
  return service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quenfold;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = (files().dirs().data() / "auth.json").string();

  const std::string sent = base64_encode(bytes);
  const auto decoded = base64_decode(sent);
  FUZZ_CHECK(decoded && *decoded == bytes);
  FUZZ_CHECK(files().write_file(path, *decoded, 0600));
  struct stat info {};
  FUZZ_CHECK(::stat(path.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600);
  const auto stored = files().read_file(path);
  FUZZ_CHECK(stored && *stored == bytes);
  std::string reply;
  append_json_string(reply, base64_encode(*stored));
  const auto parsed = nlohmann::json::parse(reply, nullptr, false);
  FUZZ_CHECK(parsed.is_string() && base64_decode(parsed.get<std::string>()) == bytes);

  // Page-supplied text that claims to be base64 is decoded or refused, and
  // the file's text parses or is refused, without harm either way.
  if (const auto raw = base64_decode(bytes)) FUZZ_CHECK(base64_encode(*raw).size() <= size + 3);
  const auto session = nlohmann::json::parse(bytes, nullptr, false);
  if (!session.is_discarded())
    (void)session.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
