// The built-in grant crossed with the bridge table: the grant names only
// operations that exist, and every operation is either granted to both
// windows or refused on purpose, with the exact text a page sees. Then every
// operation crossed with every kind of caller: only the cells the grant
// allows reach a service, and every other cell is refused before anything
// is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "app_config.h"
#include "base64.h"
#include "bridge.h"
#include "bridge_test_host.h"

namespace quenfold {
namespace {

// Operations that exist but that no page may call.
const std::set<std::string> kRefusedOperations = {"window.set_title"};

std::set<std::string> table_operations() {
  std::set<std::string> names;
  for (const Operation& operation : bridge_operations()) names.insert(std::string(operation.name));
  return names;
}

TEST(BridgeGrant, TheTableNamesEachOperationOnce) {
  EXPECT_EQ(table_operations().size(), bridge_operations().size());
}

TEST(BridgeGrant, EveryGrantedPermissionNamesAnOperation) {
  const std::set<std::string> operations = table_operations();
  for (const GrantConfig& grant : builtin_app_config().grants) {
    const std::set<std::string> unique(grant.permissions.begin(), grant.permissions.end());
    EXPECT_EQ(unique.size(), grant.permissions.size()) << grant.identifier << " repeats a name";
    for (const std::string& permission : grant.permissions) {
      EXPECT_TRUE(operations.count(permission))
          << grant.identifier << " grants " << permission << ", which names no operation";
      EXPECT_FALSE(kRefusedOperations.count(permission))
          << grant.identifier << " grants " << permission << ", which pages must not call";
    }
  }
}

TEST(BridgeGrant, EveryOperationIsGrantedToBothWindowsOrRefusedWithItsText) {
  testing::BridgeTestHost host;
  const GrantChecker& grants = host.grants();
  for (const Operation& operation : bridge_operations()) {
    const std::string name(operation.name);
    for (const char* window : {"main", "plaid-link"}) {
      const Status allowed = grants.check(window, testing::kBuiltinPage, name);
      if (!kRefusedOperations.count(name)) {
        EXPECT_TRUE(allowed) << name << " is neither granted to " << window
                             << " nor listed as refused";
        continue;
      }
      // Refused before its handler looks at the arguments.
      EXPECT_EQ(host.send(window, R"({"op":")" + name + R"(","args":{}})")->text,
                "error: " + name + ": not allowed: " + name + " is not granted to the window \"" +
                    window + "\"");
    }
  }
  EXPECT_TRUE(host.calls.empty());
}

TEST(BridgeGrant, TheGrantCoversExactlyTheTwoWindowsOfTheBuiltinClient) {
  const AppConfig& config = builtin_app_config();
  ASSERT_EQ(config.grants.size(), 1u);
  EXPECT_EQ(config.grants[0].windows, (std::vector<std::string>{"main", "plaid-link"}));
}

// Who sends a request, as the dispatch function is told: the calling window's
// label and the address of the page it shows. Frames never get a route to
// the host of their own (the relay runs in top-level built-in pages only);
// their rows say what the dispatch function answers should a request ever
// arrive under a frame's address.
struct CallerKind {
  const char* name;
  const char* window;
  const char* page;
  bool builtin_page;
};

const CallerKind kCallers[] = {
    {"main window", "main", "quenfold-app://localhost/index.html", true},
    {"link window", "plaid-link", "quenfold-app://localhost/plaid_link_window.html", true},
    {"srcdoc frame", "main", "about:srcdoc", false},
    {"frame from the local asset server", "main", "http://127.0.0.1:47629/plaid_link_window.html",
     false},
    {"frame from the proxy's origin", "plaid-link",
     "http://127.0.0.1:47630/link/v2/stable/overlay.html", false},
    {"top-level page of the local asset server", "main", "http://127.0.0.1:47629/index.html",
     false},
};

constexpr const char* kOfx =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
    "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM>"
    "<BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240131<TRNAMT>-4.20<FITID>1"
    "<NAME>CORNER SHOP</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";

// Every file and directory under the host's own directories, to show that a
// refused request changed nothing on disk.
std::set<std::string> files_of(const BridgeHost& host) {
  std::set<std::string> found;
  for (const auto& dir : {host.dirs().data(), host.dirs().config(), host.dirs().cache()}) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      found.insert(it->path().string());
    }
  }
  return found;
}

std::string file_in_data(BridgeHost& host, const std::string& name, const std::string& text) {
  std::filesystem::create_directories(host.dirs().data());
  const auto path = host.dirs().data() / name;
  std::ofstream(path) << text;
  return path.string();
}

std::string data_path(BridgeHost& host, const std::string& name) {
  std::filesystem::create_directories(host.dirs().data());
  return (host.dirs().data() / name).string();
}

// A database loaded through the bridge as the main window would.
void load_database(testing::BridgeTestHost& host) {
  ASSERT_EQ(host.wait(host.send("main", R"({"op":"sql.load","args":{"db":"sqlite:m.db"}})")),
            "ok: \"sqlite:m.db\"");
}

// For each operation, the arguments (and whatever state they need) of a
// request that its service carries out.
using PrepareRequest = std::function<nlohmann::json(testing::BridgeTestHost&)>;
const std::map<std::string, PrepareRequest>& working_requests() {
  using nlohmann::json;
  static const std::map<std::string, PrepareRequest> requests = {
      {"sql.load",
       [](auto&) {
         return json{{"db", "sqlite:m.db"}};
       }},
      {"sql.select",
       [](auto& host) {
         load_database(host);
         return json{{"db", "sqlite:m.db"}, {"sql", "SELECT 1 AS one"}};
       }},
      {"sql.execute",
       [](auto& host) {
         load_database(host);
         return json{{"db", "sqlite:m.db"}, {"sql", "CREATE TABLE t (x)"}};
       }},
      {"sql.execute_batch",
       [](auto& host) {
         load_database(host);
         return json{{"db", "sqlite:m.db"},
                     {"statements", json::array({{{"sql", "CREATE TABLE t (x)"}}})}};
       }},
      {"sql.close", [](auto&) { return json::object(); }},
      {"path.app_data_dir", [](auto&) { return json::object(); }},
      {"path.join",
       [](auto&) {
         return json{{"parts", {"/a", "b"}}};
       }},
      {"fs.exists",
       [](auto& host) {
         return json{{"path", data_path(host, "x")}};
       }},
      {"fs.read_file",
       [](auto& host) {
         return json{{"path", file_in_data(host, "r", "hi")}};
       }},
      {"fs.read_piece",
       [](auto& host) {
         return json{{"path", file_in_data(host, "r", "hi")}, {"offset", 0}, {"length", 2}};
       }},
      {"fs.read_url",
       [](auto& host) {
         return json{{"path", file_in_data(host, "r", "hi")}};
       }},
      {"fs.write_file",
       [](auto& host) {
         return json{{"path", data_path(host, "w")}, {"data", "aGk="}};
       }},
      {"fs.write_url",
       [](auto& host) {
         return json{{"path", data_path(host, "w")}, {"size", 2}};
       }},
      {"fs.mkdir",
       [](auto& host) {
         return json{{"path", data_path(host, "d")}};
       }},
      {"fs.remove",
       [](auto& host) {
         return json{{"path", file_in_data(host, "gone", "x")}};
       }},
      {"fs.rename",
       [](auto& host) {
         return json{{"from", file_in_data(host, "from", "x")}, {"to", data_path(host, "to")}};
       }},
      {"window.create",
       [](auto&) {
         return json{{"label", "extra"}, {"url", "index.html"}};
       }},
      {"window.close",
       [](auto& host) {
         host.windows.insert("extra");
         return json{{"label", "extra"}};
       }},
      {"window.set_title",
       [](auto&) {
         return json{{"title", "x"}};
       }},
      {"event.listen",
       [](auto&) {
         return json{{"event", "e"}};
       }},
      {"event.unlisten",
       [](auto&) {
         return json{{"event", "e"}};
       }},
      {"event.emit",
       [](auto&) {
         return json{{"event", "e"}, {"payload", 1}};
       }},
      {"event.emit_to",
       [](auto&) {
         return json{{"event", "e"}, {"target", "main"}};
       }},
      {"deep_link.get_current", [](auto&) { return json::object(); }},
      {"dialog.confirm",
       [](auto&) {
         return json{{"message", "Delete this?"}};
       }},
      {"shell.open",
       [](auto&) {
         return json{{"url", "https://example.com/help"}};
       }},
      {"app.info", [](auto&) { return json::object(); }},
      {"dialog.open_statement", [](auto&) { return json::object(); }},
      {"statement.launch_file", [](auto&) { return json::object(); }},
      {"statement.read",
       [](auto& host) {
         return json{{"file", host.statement_files().add(file_in_data(host, "s.ofx", kOfx)).id}};
       }},
      {"statement.parse_ofx",
       [](auto&) {
         return json{{"data", base64_encode(kOfx)}};
       }},
  };
  return requests;
}

bool grant_lists(const std::string& window, const std::string& operation) {
  for (const GrantConfig& grant : builtin_app_config().grants) {
    const bool covers =
        std::find(grant.windows.begin(), grant.windows.end(), window) != grant.windows.end();
    if (covers && std::find(grant.permissions.begin(), grant.permissions.end(), operation) !=
                      grant.permissions.end()) {
      return true;
    }
  }
  return false;
}

TEST(BridgeGrant, OnlyTheCellsTheGrantAllowsReachAServiceAndEveryOtherGetsTheRefusal) {
  size_t reached = 0;
  for (const Operation& operation : bridge_operations()) {
    const std::string name(operation.name);
    const auto request = working_requests().find(name);
    ASSERT_NE(request, working_requests().end()) << "give " << name << " a working request here";
    for (const CallerKind& caller : kCallers) {
      SCOPED_TRACE(name + " from the " + caller.name);
      testing::BridgeTestHost host;
      host.windows.insert("plaid-link");
      const nlohmann::json args = request->second(host);
      host.calls.clear();
      const std::string text = nlohmann::json{{"op", name}, {"args", args}}.dump();
      const auto before = files_of(host);
      const auto answer = host.send(caller.window, text, caller.page);

      if (caller.builtin_page && grant_lists(caller.window, name)) {
        // A file is answered as a stream of its bytes or an address to put
        // them to, everything else as JSON.
        const std::string& reply = host.wait(answer);
        EXPECT_TRUE(reply.starts_with("ok: ") || reply.starts_with("file: ") ||
                    reply.starts_with("upload: "))
            << reply;
        ++reached;
        continue;
      }
      // Refused at once, before any handler ran or any file was touched.
      const std::string why =
          caller.builtin_page ? name + " is not granted to the window \"" + caller.window + "\""
                              : std::string("the calling page is not part of the built-in client");
      EXPECT_EQ(answer->text, "error: " + name + ": not allowed: " + why);
      EXPECT_TRUE(host.calls.empty());
      EXPECT_EQ(files_of(host), before);
    }
  }
  // Both windows, every granted operation.
  EXPECT_EQ(reached, 2 * builtin_app_config().grants[0].permissions.size());
}

}  // namespace
}  // namespace quenfold
