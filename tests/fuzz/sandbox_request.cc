// Request bodies sent to the sandbox proxy's endpoints, signed in and not.
// Whatever the body, the answer is JSON and never an internal error.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "test_proxy.h"

namespace {

struct Fixture {
  sandbox::testing::TestProxy proxy;
  std::string token;
  Fixture() { token = proxy.sign_up().token; }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

constexpr const char* kPaths[] = {
    "/api/auth/register",        "/api/auth/login", "/api/auth/refresh",     "/api/auth/logout",
    "/api/auth/forgot_password", "/api/capability", "/api/capability/quote", "/api/usage/log",
    "/api/usage/summary",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Fixture& f = fixture();
  constexpr size_t kCount = sizeof kPaths / sizeof kPaths[0];
  const char* path = kPaths[data[0] % kCount];
  const bool signed_in = data[0] / kCount % 2 == 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const sandbox::Response response = f.proxy.post(path, body, signed_in ? f.token : "");
  FUZZ_CHECK(response.status >= 200 && response.status < 500);
  FUZZ_CHECK(nlohmann::json::accept(response.body));
  return 0;
}
