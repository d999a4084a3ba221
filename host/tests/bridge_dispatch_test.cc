/*
 * Drives bridge dispatch through BridgeTestHost, whose send takes a window label, the request text
 * and optionally the calling page's address, and returns a reply whose text reads 'ok: ', 'error:
 * ', 'file: ' or 'upload: '. Size, JSON shape and operation name are checked first and reported
 * under 'bridge'; from then on errors carry the operation's name, with the grant check ahead of
 * argument checks. host.calls records only what reached the host, so an empty log shows a refusal
 * happened first. Operations run on a worker reply with empty text until host.wait runs the
 * main-thread hop.
 */
#include <gtest/gtest.h>

#include "bridge.h"
#include "bridge_test_host.h"

namespace quenfold {
namespace {

using testing::BridgeTestHost;

// Pairs a raw request with the exact reply text the page should see.
struct Case {
  std::string request;
  std::string answer;
};

TEST(BridgeDispatch, RefusesMalformedRequestsBeforeLookingUpTheOperation) {
  // Invalid JSON ('[1,2') and valid non-objects ('[1]', a string) get the same message; operation
  // names match case-sensitively, so 'FS.EXISTS' is unknown.
  const Case cases[] = {
      {"", "error: bridge: malformed request: not a JSON object"},
      {"[1,2", "error: bridge: malformed request: not a JSON object"},
      {"[1]", "error: bridge: malformed request: not a JSON object"},
      {"\"fs.exists\"", "error: bridge: malformed request: not a JSON object"},
      {"{}", "error: bridge: malformed request: \"op\" must be a string"},
      {R"({"op":7})", "error: bridge: malformed request: \"op\" must be a string"},
      {R"({"op":"fs.format"})", "error: bridge: unknown operation \"fs.format\""},
      {R"({"op":"FS.EXISTS"})", "error: bridge: unknown operation \"FS.EXISTS\""},
      {R"({"op":"app.info","args":[1]})",
       "error: app.info: malformed request: \"args\" must be an object"},
      {R"({"op":"app.info","args":"x"})",
       "error: app.info: malformed request: \"args\" must be an object"},
  };
  BridgeTestHost host;
  for (const Case& c : cases) {
    EXPECT_EQ(host.send("main", c.request)->text, c.answer) << c.request;
  }
  EXPECT_TRUE(host.calls.empty());
}

TEST(BridgeDispatch, RefusesARequestOverTheSizeLimitUnread) {
  BridgeTestHost host;
  // resize pads with 'A' to one byte past kMaxRequestBytes and leaves the JSON unterminated; the
  // reply cites the size rather than a parse error, so the size check comes before parsing.
  std::string request = R"({"op":"app.info","args":{"pad":")";
  request.resize(kMaxRequestBytes + 1, 'A');
  EXPECT_EQ(host.send("main", request)->text,
            "error: bridge: request of " + std::to_string(kMaxRequestBytes + 1) +
                " bytes exceeds the limit of " + std::to_string(kMaxRequestBytes));
}

TEST(BridgeDispatch, RefusesCallersTheGrantDoesNotCoverBeforeAnyHandlerRuns) {
  struct GrantCase {
    const char* window;
    const char* page;
    const char* request;
    const char* answer;
  };
  // Only the built-in page address counts: the loopback server's own index.html, about:blank and
  // an empty address are refused even in 'main', and a built-in page in a window no grant lists is
  // refused by its label.
  const GrantCase cases[] = {
      {"main", "http://127.0.0.1:47629/index.html", R"({"op":"event.emit","args":{"event":"x"}})",
       "error: event.emit: not allowed: the calling page is not part of the built-in client"},
      {"main", "about:blank", R"({"op":"window.close"})",
       "error: window.close: not allowed: the calling page is not part of the built-in client"},
      {"main", "", R"({"op":"fs.remove","args":{"path":"/x"}})",
       "error: fs.remove: not allowed: the calling page is not part of the built-in client"},
      {"other", testing::kBuiltinPage, R"({"op":"event.emit","args":{"event":"x"}})",
       "error: event.emit: not allowed: no grant covers the window \"other\""},
  };
  BridgeTestHost host;
  // Registers 'other' as an open window, so the request comes from an existing window that the
  // grant does not list.
  host.windows.insert("other");
  for (const GrantCase& c : cases) {
    EXPECT_EQ(host.send(c.window, c.request, c.page)->text, c.answer) << c.window << " " << c.page;
  }
  EXPECT_TRUE(host.calls.empty());
}

TEST(BridgeDispatch, RefusesArgumentsOfTheWrongShapeNamingTheArgument) {
  // Each refusal names the failing argument. The mode must be a number: the string "0600" and 4096
  // are refused, while 384 (0o600 in decimal) is accepted later on. A size must be a non-negative
  // whole number. Window labels allow letters, digits and - _ / :, and event names also allow '.'.
  // Closing a label that is not open fails only once the arguments are well formed.
  const Case cases[] = {
      {R"({"op":"fs.exists"})", "error: fs.exists: argument \"path\" must be a string"},
      {R"({"op":"fs.exists","args":{"path":42}})",
       "error: fs.exists: argument \"path\" must be a string"},
      {R"({"op":"fs.write_file","args":{"path":"/x"}})",
       "error: fs.write_file: argument \"data\" must be a string"},
      {R"({"op":"fs.write_file","args":{"path":"/x","data":"","mode":"0600"}})",
       "error: fs.write_file: argument \"mode\" must be a permission number such as 0o600"},
      {R"({"op":"fs.write_file","args":{"path":"/x","data":"","mode":4096}})",
       "error: fs.write_file: argument \"mode\" must be a permission number such as 0o600"},
      {R"({"op":"fs.write_url","args":{"path":"/x"}})",
       "error: fs.write_url: argument \"size\" must be a whole number of bytes"},
      {R"({"op":"fs.write_url","args":{"path":"/x","size":-1}})",
       "error: fs.write_url: argument \"size\" must be a whole number of bytes"},
      {R"({"op":"fs.rename","args":{"from":"/a","to":null}})",
       "error: fs.rename: argument \"to\" must be a string"},
      {R"({"op":"path.join","args":{"parts":[]}})",
       "error: path.join: argument \"parts\" must be a non-empty array of strings"},
      {R"({"op":"path.join","args":{"parts":["/a",1]}})",
       "error: path.join: argument \"parts\" must hold strings only"},
      {R"({"op":"sql.select","args":{"db":"sqlite:x.db","sql":"SELECT 1","bind":"1"}})",
       "error: sql.select: argument \"bind\" must be an array"},
      {R"({"op":"sql.execute","args":{"db":"sqlite:x.db"}})",
       "error: sql.execute: argument \"sql\" must be a string"},
      {R"({"op":"sql.execute_batch","args":{"db":"sqlite:x.db","statements":{}}})",
       "error: sql.execute_batch: argument \"statements\" must be an array"},
      {R"({"op":"sql.execute_batch","args":{"db":"sqlite:x.db","statements":["SELECT 1"]}})",
       "error: sql.execute_batch: every statement must be an object with a string \"sql\""},
      {R"({"op":"sql.execute_batch","args":{"db":"sqlite:x.db","statements":[{"sql":"x","bind":3}]}})",
       "error: sql.execute_batch: a statement's \"bind\" must be an array"},
      {R"({"op":"window.create","args":{"label":"x y","url":"index.html"}})",
       "error: window.create: invalid window label \"x y\": use letters, digits and - _ / : only"},
      {R"({"op":"window.create","args":{"label":"x","url":"index.html","title":3}})",
       "error: window.create: argument \"title\" must be a string"},
      {R"({"op":"window.create","args":{"label":"x","url":"index.html","width":0}})",
       "error: window.create: argument \"width\" must be a size in pixels"},
      {R"({"op":"window.create","args":{"label":"x","url":"index.html","height":"600"}})",
       "error: window.create: argument \"height\" must be a size in pixels"},
      {R"({"op":"window.close","args":{"label":5}})",
       "error: window.close: argument \"label\" must be a string"},
      {R"({"op":"window.close","args":{"label":"gone"}})",
       "error: window.close: no window labelled \"gone\""},
      {R"({"op":"event.emit","args":{"event":"a b"}})",
       "error: event.emit: invalid event name \"a b\": use letters, digits and - _ / : . only"},
      {R"({"op":"event.emit_to","args":{"event":"x"}})",
       "error: event.emit_to: argument \"target\" must be a string"},
      {R"({"op":"event.listen","args":{"event":""}})",
       "error: event.listen: invalid event name \"\": use letters, digits and - _ / : . only"},
      {R"({"op":"dialog.confirm","args":{"message":false}})",
       "error: dialog.confirm: argument \"message\" must be a string"},
      {R"({"op":"shell.open","args":{"url":"file:///etc/passwd"}})",
       "error: shell.open: refused to open \"file:///etc/passwd\": only mailto:, tel:, http:// "
       "and https:// URLs may be opened"},
  };
  BridgeTestHost host;
  for (const Case& c : cases) {
    EXPECT_EQ(host.send("main", c.request)->text, c.answer) << c.request;
  }
  // The streamed message is evaluated only when the expectation fails, that is when calls is
  // non-empty, so front() never runs on an empty vector.
  EXPECT_TRUE(host.calls.empty()) << host.calls.front();
}

TEST(BridgeDispatch, GrantedOperationsReachTheHost) {
  BridgeTestHost host;
  EXPECT_EQ(host.send("main", R"({"op":"event.emit","args":{"event":"plaid-link-result",
            "payload":{"ok":true}}})")
                ->text,
            "ok: null");
  EXPECT_EQ(
      host.send("main", R"({"op":"event.emit_to","args":{"target":"main","event":"x"}})")->text,
      "ok: null");
  // This create opens 'plaid-link', so the next create with that label is refused as already
  // existing.
  EXPECT_EQ(host.send("main", R"({"op":"window.create","args":{"label":"plaid-link",
            "url":"/plaid_link_window.html"}})")
                ->text,
            "ok: null");
  EXPECT_EQ(host.send("main", R"({"op":"window.create","args":{"label":"plaid-link",
            "url":"index.html"}})")
                ->text,
            "error: window.create: a window labelled \"plaid-link\" already exists");
  // Without a label, a window closes itself.
  EXPECT_EQ(host.send("plaid-link", R"({"op":"window.close","args":{}})")->text, "ok: null");
  EXPECT_EQ(host.send("main", R"({"op":"dialog.confirm","args":{"message":"Delete it?",
            "kind":"warning"}})")
                ->text,
            "ok: true");
  EXPECT_EQ(
      host.send("main", R"({"op":"shell.open","args":{"url":"https://example.com/x"}})")->text,
      "ok: null");
  // Each successful call appends one line, in order; window.create filled in a default title and
  // an 800x600 size, and dialog.confirm passed its kind through.
  const std::vector<std::string> expected = {
      "emit plaid-link-result {\"ok\":true}",
      "emit x null to main",
      "open plaid-link /plaid_link_window.html \"Quenfold\" 800x600",
      "close plaid-link",
      "confirm main \"Delete it?\" \"Quenfold\" warning",
      "open-uri https://example.com/x",
  };
  EXPECT_EQ(host.calls, expected);

  // open_failure makes the host's open fail, and its text reaches the page after the operation
  // name.
  host.open_failure = "no browser";
  EXPECT_EQ(host.send("main", R"({"op":"shell.open","args":{"url":"mailto:a@b.c"}})")->text,
            "error: shell.open: no browser");
  // With 'main' no longer open, confirm fails with the gone-window error instead of reaching a
  // dialog.
  host.windows.erase("main");
  EXPECT_EQ(host.send("main", R"({"op":"dialog.confirm","args":{"message":"?"}})")->text,
            "error: dialog.confirm: the calling window is gone");
}

TEST(BridgeDispatch, ReportsTheApplicationWithTheProjectsVersion) {
  BridgeTestHost host;
  // The version comes from the QUENFOLD_PROJECT_VERSION macro, which the build defines.
  EXPECT_EQ(host.send("main", R"({"op":"app.info"})")->text,
            "ok: {\"identifier\":\"com.quenfold.app\",\"name\":\"Quenfold\",\"version\":\"" +
                std::string(QUENFOLD_PROJECT_VERSION) + "\"}");
}

TEST(BridgeDispatch, HandsTheLaunchDeepLinkOutOnce) {
  BridgeTestHost host;
  host.launch_deep_link = "quenfold://plaid-link-exit";
  // The first call returns the link in a one-element array and consumes it, so the repeat below
  // returns null.
  EXPECT_EQ(host.send("main", R"({"op":"deep_link.get_current"})")->text,
            "ok: [\"quenfold://plaid-link-exit\"]");
  EXPECT_EQ(host.send("main", R"({"op":"deep_link.get_current"})")->text, "ok: null");
}

TEST(BridgeDispatch, AReplyDroppedUnansweredRejectsThePagesPromise) {
  BridgeTestHost host;
  // The host discards the reply unanswered; the page still gets an error rather than a promise
  // that never settles.
  host.drop_confirmations = true;
  EXPECT_EQ(host.send("main", R"({"op":"dialog.confirm","args":{"message":"?"}})")->text,
            "error: dialog.confirm: the host dropped the request");
}

TEST(BridgeDispatch, WorkerResultsSettleOnlyOnTheMainThread) {
  BridgeTestHost host;
  const std::string dir = host.dirs().data().string();
  EXPECT_EQ(host.wait(host.send(
                "main", R"({"op":"fs.mkdir","args":{"path":")" + dir + R"(","recursive":true}})")),
            "ok: null");
  // 384 is 0o600; data is base64 text, and fs.read_file below returns the same base64.
  auto written = host.send("main", R"({"op":"fs.write_file","args":{"path":")" + dir +
                                       R"(/a.txt","data":"aGk=","mode":384}})");
  // Nothing answers until the main thread runs the hop.
  EXPECT_EQ(written->text, "");
  EXPECT_EQ(host.wait(written), "ok: null");
  EXPECT_EQ(host.wait(host.send("main",
                                R"({"op":"fs.read_file","args":{"path":")" + dir + R"(/a.txt"}})")),
            "ok: \"aGk=\"");
  // Confinement errors from the app directories reach the page after the operation name.
  EXPECT_EQ(host.wait(host.send("main", R"({"op":"fs.exists","args":{"path":"relative"}})")),
            "error: fs.exists: path must be absolute: relative");
  // sql.load answers with the database string it was given.
  EXPECT_EQ(host.wait(host.send("main", R"({"op":"sql.load","args":{"db":"sqlite:q.db"}})")),
            "ok: \"sqlite:q.db\"");
  EXPECT_EQ(host.wait(host.send("main", R"({"op":"sql.select","args":{"db":"sqlite:q.db",
            "sql":"SELECT ? AS n","bind":[7]}})")),
            "ok: [{\"n\":7}]");
  // The database's own error text is passed through after the operation name.
  EXPECT_EQ(host.wait(host.send("main", R"({"op":"sql.select","args":{"db":"sqlite:q.db",
            "sql":"SELECT * FROM missing"}})")),
            "error: sql.select: no such table: missing");
}

TEST(BridgeDispatch, ReadAndWriteUrlsOpenFilesInsideTheAppDirectoriesOnly) {
  BridgeTestHost host;
  const std::string dir = host.dirs().data().string();
  ASSERT_EQ(host.wait(host.send(
                "main", R"({"op":"fs.mkdir","args":{"path":")" + dir + R"(","recursive":true}})")),
            "ok: null");
  // Built with an explicit length of 10 so the embedded NUL does not end the string; the file
  // reply carries this count and then the raw bytes.
  const std::string bytes("snap\0shot\xFF", 10);
  ASSERT_TRUE(host.files().write_file(dir + "/export.db", bytes));
  const auto read_url = [&](const std::string& path) {
    return host.wait(
        host.send("main", R"({"op":"fs.read_url","args":{"path":")" + path + R"("}})"));
  };
  EXPECT_EQ(read_url(dir + "/export.db"), "file: 10 " + bytes);
  EXPECT_EQ(read_url(dir + "/missing.db").rfind("error: fs.read_url: cannot read ", 0), 0u);
  // A directory inside the app directories is refused because it is not a regular file.
  EXPECT_EQ(read_url(dir), "error: fs.read_url: cannot read " + dir + ": it is not a regular file");
  EXPECT_EQ(read_url("/etc/passwd").rfind("error: fs.read_url: ", 0), 0u);
  // The refusal must not carry any of the file's content.
  EXPECT_EQ(read_url("/etc/passwd").find("root"), std::string::npos);

  const auto write_url = [&](const std::string& path) {
    return host.wait(
        host.send("main", R"({"op":"fs.write_url","args":{"path":")" + path + R"(","size":3}})"));
  };
  // write_url answers with the expected size and does not create the file itself.
  EXPECT_EQ(write_url(dir + "/staged.db"), "upload: 3");
  EXPECT_FALSE(std::filesystem::exists(dir + "/staged.db"));
  // A path outside the app directories is refused for writing as well.
  EXPECT_EQ(write_url("/etc/quenfold.db").rfind("error: fs.write_url: ", 0), 0u);
}

}  // namespace
}  // namespace quenfold
