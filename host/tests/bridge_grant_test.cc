// The built-in grant crossed with the bridge table: the grant names only
// operations that exist, and every operation is either granted to both
// windows or refused on purpose, with the exact text a page sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app_config.h"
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

}  // namespace
}  // namespace quenfold
