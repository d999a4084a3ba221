// A bridge request as a page sends it, through the bridge's own dispatch
// (dispatch_bridge_request) on a BridgeHost without a display: the text is
// parsed, the grant is checked for the window and page, and the request
// reaches the real SQL, file and statement services over a temporary home.
//
// The input is the request's text. When it is a JSON object, its "window"
// and "page" members (not part of a real request) name the caller; the main
// window on the built-in index page otherwise.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge_test_host.h"
#include "fuzz_check.h"
#include "grants.h"

namespace fs = std::filesystem;
using quenfold::testing::BridgeTestHost;

namespace {

// The host with the program's database loaded, as the client's boot leaves it.
BridgeTestHost& host() {
  static BridgeTestHost& h = []() -> BridgeTestHost& {
    static BridgeTestHost made;
    const std::string loaded =
        made.wait(made.send("main", R"({"op":"sql.load","args":{"db":"sqlite:quenfold.db"}})"));
    FUZZ_CHECK(loaded.starts_with("ok: "));
    return made;
  }();
  return h;
}

std::string string_member(const nlohmann::json& object, const char* name, std::string fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BridgeTestHost& h = host();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
  const std::string window = string_member(request, "window", "main");
  const std::string page = string_member(request, "page", quenfold::testing::kBuiltinPage);
  const std::string op = string_member(request, "op", "");

  const size_t calls_before = h.calls.size();
  const std::string answer = h.wait(h.send(window, text, page));

  // Every request is answered, with JSON, a file's bytes or an address to
  // write one to, or with a reason.
  const bool handed_file = answer.starts_with("file: ") || answer.starts_with("upload: ");
  if (answer.starts_with("ok: ") || handed_file) {
    if (!handed_file) FUZZ_CHECK(nlohmann::json::accept(answer.substr(4)));
    // Only callers the grant lets in get anything done.
    FUZZ_CHECK(h.grants().check(window, page, op));
    FUZZ_CHECK(window == "main" || window == "plaid-link");
    FUZZ_CHECK(quenfold::origin_of(page) == "quenfold-app://localhost");
  } else {
    FUZZ_CHECK(answer.starts_with("error: ") && answer.size() > 7);
    if (!h.grants().check(window, page, op)) FUZZ_CHECK(h.calls.size() == calls_before);
  }

  // Nothing may appear beside the application's own directories.
  const fs::path home = h.dirs().data().parent_path().parent_path();
  for (const auto& entry : fs::directory_iterator(home)) {
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(name == "data" || name == "config" || name == "cache");
  }
  // The windows a page opens stay few; close them again between inputs.
  for (auto it = h.windows.begin(); it != h.windows.end();) {
    it = *it == "main" ? std::next(it) : h.windows.erase(it);
  }
  h.calls.clear();
  return 0;
}
