/*
 * Checks GrantChecker. A permission is allowed only when a grant covers the window label, that
 * grant lists the permission, and the calling page lies under the built-in origin. Each refusal
 * carries a message naming its reason. The last test confirms that the built-in configuration's
 * single grant covers every service both windows use.
 */
#include "grants.h"

#include <gtest/gtest.h>

namespace quenfold {
namespace {

// One grant for two windows and two permissions, enough to reach each refusal reason.
GrantChecker checker() {
  GrantConfig grant;
  grant.identifier = "default";
  grant.windows = {"main", "plaid-link"};
  grant.permissions = {"sql.select", "fs.read_file"};
  return GrantChecker({grant}, "quenfold-app://localhost");
}

TEST(Grants, AllowsGrantedPermissionsToGrantedWindowsOnBuiltinPages) {
  const GrantChecker grants = checker();
  EXPECT_TRUE(grants.check("main", "quenfold-app://localhost/index.html", "sql.select"));
  // A query string after the page path does not affect the check.
  EXPECT_TRUE(grants.check("plaid-link", "quenfold-app://localhost/plaid_link_window.html?x=1",
                           "fs.read_file"));
}

TEST(Grants, RefusesEverythingElseWithTheReason) {
  const GrantChecker grants = checker();
  struct Case {
    const char* label;
    const char* uri;
    const char* permission;
    const char* message;
  };
  // Hosts that only start with the built-in host, user-info tricks, other schemes, about:blank and
  // an empty URI all count as outside the built-in client.
  const Case cases[] = {
      {"main", "quenfold-app://localhost/index.html", "window.set_title",
       "not allowed: window.set_title is not granted to the window \"main\""},
      {"other", "quenfold-app://localhost/index.html", "sql.select",
       "not allowed: no grant covers the window \"other\""},
      {"main", "http://127.0.0.1:47629/index.html", "sql.select",
       "not allowed: the calling page is not part of the built-in client"},
      {"main", "quenfold-app://localhost.evil.com/index.html", "sql.select",
       "not allowed: the calling page is not part of the built-in client"},
      {"main", "quenfold-app://x@evil/index.html", "sql.select",
       "not allowed: the calling page is not part of the built-in client"},
      {"main", "about:blank", "sql.select",
       "not allowed: the calling page is not part of the built-in client"},
      {"main", "", "sql.select",
       "not allowed: the calling page is not part of the built-in client"},
  };
  for (const Case& c : cases) {
    const Status status = grants.check(c.label, c.uri, c.permission);
    ASSERT_FALSE(status) << c.uri;
    EXPECT_EQ(status.error().message, c.message) << c.uri;
  }
}

TEST(Grants, TheBuiltinConfigurationGrantsBothWindowsTheServicesPagesUse) {
  const AppConfig& config = builtin_app_config();
  const GrantChecker grants(config.grants, "quenfold-app://localhost");
  for (const char* label : {"main", "plaid-link"}) {
    for (const char* permission :
         {"sql.load", "sql.select", "sql.execute", "sql.close", "fs.exists", "fs.read_file",
          "fs.write_file", "fs.mkdir", "fs.remove", "fs.rename", "dialog.confirm", "shell.open",
          "deep_link.get_current", "event.emit", "event.listen", "window.create", "window.close"}) {
      EXPECT_TRUE(grants.check(label, "quenfold-app://localhost/index.html", permission))
          << label << " " << permission;
    }
  }
  // The configuration must keep exactly one grant, and its first window must be main with a 700
  // minimum width.
  ASSERT_EQ(config.grants.size(), 1u);
  EXPECT_EQ(config.grants[0].identifier, "default");
  EXPECT_EQ(config.windows.at(0).label, "main");
  EXPECT_EQ(config.windows.at(0).min_width, 700);
}

}  // namespace
}  // namespace quenfold
