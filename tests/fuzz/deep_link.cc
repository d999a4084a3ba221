// Command-line deep links and the URLs shellOpen accepts. The linear URL
// check is compared with a regular expression engine on short inputs.
#include "deep_link.h"

#include <cstdint>
#include <regex>
#include <string>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  using namespace quenfold;

  const auto link = deep_link_from_command_line({"quenfold", text}, "quenfold");
  if (link) {
    FUZZ_CHECK(*link == text);
    FUZZ_CHECK(parses_as_url(text));
    FUZZ_CHECK(url_scheme(text) == "quenfold");
  }
  FUZZ_CHECK(!deep_link_from_command_line({"quenfold", text, text}, "quenfold"));

  const bool allowed = shell_open_allowed(text);
  if (allowed) FUZZ_CHECK(text.size() <= kMaxShellOpenUrlBytes);
  // The pattern's own engine agrees wherever it is safe to run; it knows no
  // U+2028/U+2029 line terminators, so texts with those are left out.
  if (size <= 256 && text.find("\u2028") == std::string::npos &&
      text.find("\u2029") == std::string::npos) {
    static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    FUZZ_CHECK(allowed == std::regex_search(text, pattern));
  }
  return 0;
}
