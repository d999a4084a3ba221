/*
 * Tests AssetTable::lookup and asset_candidates against a small client built by TestAssets, whose
 * table() gives the table under test. A request is percent-decoded, one leading and one trailing
 * slash are dropped, and it is tried as itself, with '.html', then with '/index.html', falling
 * back to index.html. A table without index.html finds nothing for an unknown path. A separate
 * test pins how invalid UTF-8 produced by percent escapes is repaired.
 */
#include "asset_table.h"

#include <gtest/gtest.h>

#include "test_assets.h"

namespace quenfold {
namespace {

using testing::TestAssets;

const TestAssets& client() {
  // A function-local static builds the assets once for all tests; names with non-ASCII bytes and a
  // space give decoded requests something to match.
  static const TestAssets assets({
      {"index.html", "<main>"},
      {"auth.html", "<auth>"},
      {"accounts/index.html", "<accounts>"},
      {"js/app.js", "export {};"},
      {"caf\xC3\xA9.txt", "accent"},
      {"\xEF\xBF\xBD.txt", "replacement"},
      {"a b.css", "spaced"},
  });
  return assets;
}

TEST(AssetTable, LooksUpPathsWithTheirFallbacks) {
  struct Case {
    const char* request;
    const char* found;
  };
  // For example, '/auth/' loses its trailing slash, finds no 'auth' and matches 'auth.html';
  // '//js/app.js' still starts with a slash after one is dropped, so nothing matches and
  // index.html is returned.
  const Case cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"index.html", "index.html"},
      {"/js/app.js", "js/app.js"},
      {"/js/app.js/", "js/app.js"},  // one trailing slash dropped
      {"/auth", "auth.html"},        // + ".html"
      {"/auth/", "auth.html"},
      {"/accounts", "accounts/index.html"},  // + "/index.html"
      {"/accounts/", "accounts/index.html"},
      {"/no/such/file", "index.html"},  // final fallback
      {"/caf%C3%A9.txt", "caf\xC3\xA9.txt"},
      {"/a%20b.css", "a b.css"},
      {"/%FF.txt", "\xEF\xBF\xBD.txt"},  // invalid UTF-8 becomes U+FFFD
      {"/%zz", "index.html"},            // a bad escape stays as written
      {"//js/app.js", "index.html"},     // only one leading slash is dropped
  };
  const AssetTable table = client().table();
  for (const Case& c : cases) {
    const auto asset = table.lookup(c.request);
    ASSERT_TRUE(asset) << c.request;
    EXPECT_EQ(asset->path, c.found) << c.request;
  }
}

TEST(AssetTable, DecompressesTheBodyAndDerivesItsType) {
  const auto asset = client().table().lookup("/js/app.js");
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->body, "export {};");
  EXPECT_EQ(asset->content_type, "text/javascript");
}

// Without index.html the final fallback has nothing to return, so an unknown path yields an empty
// result while an exact path still works.
TEST(AssetTable, FindsNothingWithoutIndexHtml) {
  const TestAssets assets(std::map<std::string, std::string>{{"js/app.js", "x"}});
  EXPECT_FALSE(assets.table().lookup("/missing"));
  EXPECT_TRUE(assets.table().lookup("/js/app.js"));
}

TEST(AssetTable, PercentDecodingRepairsEveryInvalidSequence) {
  // Overlong, truncated and surrogate sequences each become one U+FFFD per
  // maximal invalid subpart.
  EXPECT_EQ(asset_candidates("/%C0%AF")[0], "\xEF\xBF\xBD\xEF\xBF\xBD");
  // A truncated sequence is one maximal invalid subpart, so it gives one replacement.
  EXPECT_EQ(asset_candidates("/%E2%82")[0], "\xEF\xBF\xBD");
  // Each of the three bytes is its own subpart here, so three replacements come before the 'x'.
  EXPECT_EQ(asset_candidates("/%ED%A0%80x")[0], "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx");
  // A valid four-byte sequence decodes to itself unchanged.
  EXPECT_EQ(asset_candidates("/%F0%9F%98%80")[0], "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace quenfold
