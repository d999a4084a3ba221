/*
 * Checks content_type_for against a table of paths and contents. Bytes with a known signature win
 * over the name, so a .html path holding png bytes is image/png. Otherwise the last extension
 * decides, and a missing or unknown extension yields text/html.
 */
#include "content_type.h"

#include <gtest/gtest.h>

namespace quenfold {
namespace {

TEST(ContentType, FollowsSvgThenLeadingBytesThenExtension) {
  // The explicit lengths keep the embedded zero bytes, which a plain literal would cut at the
  // first zero.
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  const std::string ico("\0\0\1\0\1\0", 6);
  struct Case {
    const char* path;
    std::string bytes;
    const char* type;
  };
  const Case cases[] = {
      {"icons/logo.svg", "<svg/>", "image/svg+xml"},
      {"icons/32x32.png", png, "image/png"},
      {"icons/not-really.html", png, "image/png"},  // the bytes win over the name
      {"icons/icon.ico", ico, "image/vnd.microsoft.icon"},
      {"favicon.ico", "text", "image/vnd.microsoft.icon"},
      {"index.html", "<!doctype html>", "text/html"},
      {"js/app.js", "export {}", "text/javascript"},
      {"js/app.mjs", "export {}", "text/javascript"},
      {"assets/tailwind.css", "a{}", "text/css"},
      {"data/x.json", "{}", "application/json"},
      {"notes.txt", "hi", "text/plain"},
      {"archive.tar.js", "x", "text/javascript"},  // the last extension counts
      {"README", "plain", "text/html"},
      {"font.xyz", "plain", "text/html"},
      {"photo.jpg", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"a.webp", std::string("RIFF\0\0\0\0WEBP", 12), "image/webp"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path, c.bytes), c.type) << c.path;
}

}  // namespace
}  // namespace quenfold
