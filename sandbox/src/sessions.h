#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clock.h"
#include "database.h"
#include "jwt.h"

namespace sandbox {

struct TokenPair {
  std::string access_token;     // HS256 JWT
  std::string refresh_token;    // opaque, single use
  std::int64_t expires_in = 0;  // seconds the access token lives
};

// Sign-in sessions. Each sign-in starts a session holding a chain of refresh
// tokens: every refresh spends the presented token and issues the next one.
// Presenting a spent token again means two parties hold the chain, so the
// whole session is revoked, access tokens included. Only hashes of refresh
// tokens are stored.
class Sessions {
 public:
  struct Lifetimes {
    std::int64_t access_seconds;
    std::int64_t refresh_seconds;
  };
  Sessions(Database& db, const TokenSigner& signer, Clock clock, Lifetimes lifetimes);

  TokenPair start(std::int64_t user_id);

  enum class RefreshProblem { None, Unknown, Expired, Revoked, Reused };
  struct Rotation {
    std::optional<TokenPair> tokens;  // set exactly when problem is None
    RefreshProblem problem = RefreshProblem::None;
  };
  Rotation rotate(std::string_view refresh_token);

  // Revokes the session of a live refresh token. With `owner`, only when the
  // session belongs to that user. Unknown tokens change nothing.
  void revoke(std::string_view refresh_token, std::optional<std::int64_t> owner);

  enum class AccessProblem { None, Missing, Invalid, Expired, Revoked };
  struct Access {
    std::int64_t user_id = 0;
    AccessProblem problem = AccessProblem::None;
  };
  // Checks an "Authorization: Bearer <jwt>" header value.
  Access check(std::string_view authorization) const;

 private:
  std::string issue_refresh_token(std::int64_t session_id);
  TokenPair issue(std::int64_t user_id, std::int64_t session_id);
  void revoke_session(std::int64_t session_id, const char* reason);

  Database& m_db;
  const TokenSigner& m_signer;
  Clock m_clock;
  Lifetimes m_lifetimes;
};

}  // namespace sandbox
