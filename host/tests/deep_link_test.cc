/*
 * Tests two host guards. deep_link_from_command_line accepts only a command line with exactly one
 * argument after the program name; that argument must use the app's scheme in either case, with or
 * without slashes, and contain no spaces. shell_open_allowed matches an allow pattern for http,
 * https, mailto and tel URLs. It must refuse overlong input without deep recursion.
 */
#include "deep_link.h"

#include <gtest/gtest.h>

namespace quenfold {
namespace {

TEST(DeepLink, TakesOnlyASingleQuenfoldUrlArgument) {
  using Args = std::vector<std::string>;
  struct Case {
    Args argv;
    std::optional<std::string> link;
  };
  const Case cases[] = {
      {{"quenfold", "quenfold://plaid-link-exit"}, "quenfold://plaid-link-exit"},
      {{"quenfold", "QUENFOLD://plaid-link-exit"}, "QUENFOLD://plaid-link-exit"},
      {{"quenfold", "quenfold://plaid-link-success?data=eyJ9"},
       "quenfold://plaid-link-success?data=eyJ9"},
      {{"quenfold", "quenfold:plaid-link-exit"}, "quenfold:plaid-link-exit"},
      {{"quenfold"}, std::nullopt},
      {{"quenfold", "quenfold://a", "quenfold://b"}, std::nullopt},
      {{"quenfold", "https://example.com"}, std::nullopt},
      {{"quenfold", "quenfolds://x"}, std::nullopt},
      {{"quenfold", "quenfold"}, std::nullopt},
      {{"quenfold", "quenfold://has space"}, std::nullopt},
      {{"quenfold", "--help"}, std::nullopt},
      {{"quenfold", "/home/u/quenfold://x"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // A failure prints the first argument after the program name, or "(none)" when there is only
    // the program name.
    EXPECT_EQ(deep_link_from_command_line(c.argv, "quenfold"), c.link)
        << (c.argv.size() > 1 ? c.argv[1] : "(none)");
  }
}

TEST(ShellOpen, AcceptsExactlyWhatTheUrlPatternAllows) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/", true},
      {"http://127.0.0.1:47629/plaid_link_window.html?token=a", true},
      {"https://a.b", true},
      {"mailto:help@example.com", true},
      {"tel:5551234", true},
      {"https://a", false},  // nothing after the word
      {"https://", false},
      {"https://-x.com", false},  // \w must follow the slashes
      {"HTTPS://example.com", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"quenfold://plaid-link-exit", false},
      {"mailto:", false},
      {" https://example.com", false},
      {"https://a\n", false},  // "." stops at line terminators
      {"https://a\rb", false},
      {"https://a\u2028b", false},
      {"https://ab\n", true},  // the word run gives "b" to ".+"
      {"tel:1\u00e9", true},
      {"https://\u00e9x.com", false},  // \w is ASCII only
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(shell_open_allowed(url), allowed) << url;
}

// Pattern engines that recurse per character overflow the stack on long
// input; the check must stay linear and refuse what is too long to open.
TEST(ShellOpen, HandlesVeryLongUrlsWithoutRecursion) {
  const std::string body(kMaxShellOpenUrlBytes - 8, 'a');
  EXPECT_TRUE(shell_open_allowed("https://" + body));
  EXPECT_FALSE(shell_open_allowed("https://" + body + "a"));
  // Inputs of 200000 bytes are refused whatever the scheme, including input that is only spaces.
  EXPECT_FALSE(shell_open_allowed("mailto:" + std::string(200000, 'x')));
  EXPECT_FALSE(shell_open_allowed("tel:" + std::string(200000, '1')));
  EXPECT_FALSE(shell_open_allowed(std::string(200000, ' ')));
}

}  // namespace
}  // namespace quenfold
