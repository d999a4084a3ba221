/*
 * Stores sign-in sessions and their refresh tokens in the database, and signs short-lived access
 * tokens with the shared signer. start creates a session row and issues a pair. rotate finds a
 * refresh token by its hash, spends it, and issues the next pair in the same session. check
 * verifies a bearer token's signature, expiry and session. Refresh tokens are stored as hex
 * SHA-256 digests, so the same text always finds the same row.
 */
#include "sessions.h"

#include "crypto.h"
#include "http_types.h"

namespace sandbox {

namespace {

std::string token_hash(std::string_view token) { return crypto::hex_encode(crypto::sha256(token)); }

}  // namespace

Sessions::Sessions(Database& db, const TokenSigner& signer, Clock clock, Lifetimes lifetimes)
    : m_db(db), m_signer(signer), m_clock(std::move(clock)), m_lifetimes(lifetimes) {}

TokenPair Sessions::start(std::int64_t user_id) {
  m_db.prepare("INSERT INTO sessions (user_id, created_at) VALUES (?, ?)")
      .bind_all(user_id, m_clock())
      .run();
  return issue(user_id, m_db.last_insert_id());
}

Sessions::Rotation Sessions::rotate(std::string_view refresh_token) {
  auto query = m_db.prepare(
      "SELECT r.session_id, r.used_at, r.expires_at, s.revoked_at, s.user_id "
      "FROM refresh_tokens r JOIN sessions s ON s.id = r.session_id WHERE r.token_hash = ?");
  query.bind(1, token_hash(refresh_token));
  // Checks run in this order: revoked, then spent, then expired. A spent token that has also
  // expired therefore still counts as reuse and revokes the session.
  if (!query.step()) return {std::nullopt, RefreshProblem::Unknown};
  std::int64_t session_id = query.integer(0);
  bool spent = !query.is_null(1);
  std::int64_t expires_at = query.integer(2);
  bool revoked = !query.is_null(3);
  std::int64_t user_id = query.integer(4);

  if (revoked) return {std::nullopt, RefreshProblem::Revoked};
  if (spent) {
    revoke_session(session_id, "refresh token reused");
    return {std::nullopt, RefreshProblem::Reused};
  }
  std::int64_t now = m_clock();
  // Times are in milliseconds; a token whose expires_at equals now is already expired.
  if (expires_at <= now) return {std::nullopt, RefreshProblem::Expired};

  m_db.prepare("UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ?")
      .bind_all(now, token_hash(refresh_token))
      .run();
  return {issue(user_id, session_id), RefreshProblem::None};
}

void Sessions::revoke(std::string_view refresh_token, std::optional<std::int64_t> owner) {
  auto query = m_db.prepare(
      "SELECT r.session_id, s.user_id FROM refresh_tokens r JOIN sessions s ON s.id = r.session_id "
      "WHERE r.token_hash = ? AND r.used_at IS NULL AND s.revoked_at IS NULL");
  query.bind(1, token_hash(refresh_token));
  // Spent tokens and tokens of revoked sessions match no row, so they change nothing; a caller who
  // does not own the session is also ignored without notice.
  if (!query.step()) return;
  if (owner && *owner != query.integer(1)) return;
  revoke_session(query.integer(0), "signed out");
}

Sessions::Access Sessions::check(std::string_view authorization) const {
  constexpr std::string_view scheme = "bearer ";
  // A header of exactly "Bearer " has nothing after the scheme and counts as invalid, while an
  // empty header counts as missing.
  if (authorization.size() <= scheme.size() ||
      to_lower(authorization.substr(0, scheme.size())) != scheme) {
    return {0, authorization.empty() ? AccessProblem::Missing : AccessProblem::Invalid};
  }
  auto claims = m_signer.verify(authorization.substr(scheme.size()));
  if (!claims) return {0, AccessProblem::Invalid};
  // Valid while exp, in milliseconds, lies strictly in the future.
  if (claims->expires_at * 1000 <= m_clock()) return {0, AccessProblem::Expired};
  auto query = m_db.prepare("SELECT user_id, revoked_at FROM sessions WHERE id = ?");
  query.bind(1, claims->session_id);
  // The session must exist and belong to the token's actor. A revoked session rejects its tokens
  // even when their exp has not yet passed.
  if (!query.step() || query.integer(0) != claims->actor_id) return {0, AccessProblem::Invalid};
  if (!query.is_null(1)) return {0, AccessProblem::Revoked};
  return {claims->actor_id, AccessProblem::None};
}

std::string Sessions::issue_refresh_token(std::int64_t session_id) {
  std::string token = "rt_" + crypto::base64url_encode(crypto::random_bytes(32));
  std::int64_t now = m_clock();
  m_db.prepare(
          "INSERT INTO refresh_tokens (token_hash, session_id, issued_at, expires_at) "
          "VALUES (?, ?, ?, ?)")
      .bind_all(token_hash(token), session_id, now, now + m_lifetimes.refresh_seconds * 1000)
      .run();
  return token;
}

TokenPair Sessions::issue(std::int64_t user_id, std::int64_t session_id) {
  // Milliseconds are truncated to seconds for iat and exp. At 1,700,000,999 ms with a 900 s
  // lifetime, iat is 1,700,000 and exp is 1,700,900.
  std::int64_t now_seconds = m_clock() / 1000;
  AccessClaims claims{user_id, session_id, now_seconds, now_seconds + m_lifetimes.access_seconds};
  return {m_signer.sign(claims), issue_refresh_token(session_id), m_lifetimes.access_seconds};
}

// The revoked_at IS NULL guard keeps the first revocation time and reason.
void Sessions::revoke_session(std::int64_t session_id, const char* reason) {
  m_db.prepare(
          "UPDATE sessions SET revoked_at = ?, revoked_reason = ? "
          "WHERE id = ? AND revoked_at IS NULL")
      .bind_all(m_clock(), reason, session_id)
      .run();
}

}  // namespace sandbox
