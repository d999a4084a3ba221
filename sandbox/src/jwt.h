#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sandbox {

// What an access token says. Times are seconds since the Unix epoch.
struct AccessClaims {
  std::int64_t actor_id = 0;    // the user
  std::int64_t session_id = 0;  // the sign-in the token belongs to
  std::int64_t issued_at = 0;
  std::int64_t expires_at = 0;
};

// Signs and checks HS256 JSON Web Tokens with one secret.
//
//   TokenSigner signer = TokenSigner::with_random_secret();
//   std::string jwt = signer.sign(claims);
//   if (auto claims = signer.verify(jwt)) { ... check claims->expires_at ... }
class TokenSigner {
 public:
  explicit TokenSigner(std::string secret);
  // A fresh 256-bit secret: tokens die with the process that signed them.
  static TokenSigner with_random_secret();

  std::string sign(const AccessClaims& claims) const;
  // The claims of a well-formed token with a valid signature and header
  // {"alg":"HS256"}; expiry is the caller's to check.
  std::optional<AccessClaims> verify(std::string_view token) const;

 private:
  std::string m_secret;
};

}  // namespace sandbox
