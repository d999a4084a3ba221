/*
 * Keeps the link widget's state in database tables: link tokens, public tokens and bank sign-ins.
 * A caller issues a link token, finds it again on later requests, and then either issues a public
 * token or starts a sign-in. That sign-in is answered once with decide, closed with finish, and
 * can lead back to the token's redirect address. Only SHA-256 hex hashes of tokens are stored, so
 * every lookup hashes the presented text and compares hashes. Every timestamp comes from the
 * injected clock, in milliseconds.
 */
#include "bank/link_sessions.h"

#include "crypto.h"

namespace sandbox::bank {

namespace {

// Four hours, in the milliseconds the clock returns.
constexpr std::int64_t kLinkTokenLifetimeMillis = 4 * 3600 * 1000;

// Lookups recompute this hash from the presented text, so issuing and finding must hash the same
// way.
std::string hash_of(std::string_view token) { return crypto::hex_encode(crypto::sha256(token)); }

std::string random_hex(std::size_t bytes) {
  return crypto::hex_encode(crypto::random_bytes(bytes));
}

}  // namespace

LinkSessions::LinkSessions(Database& db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

// The plain token appears only in the returned value. The stored row keeps its hash and an expiry
// four hours after the clock's current time. A missing redirect address is stored as an empty
// string.
LinkSessions::LinkToken LinkSessions::issue(std::int64_t user_id,
                                            const std::optional<std::string>& redirect_uri) {
  LinkToken link;
  link.token = "link-sandbox-" + random_hex(16);
  link.token_hash = hash_of(link.token);
  link.user_id = user_id;
  link.redirect_uri = redirect_uri.value_or("");
  link.expires_at = m_clock() + kLinkTokenLifetimeMillis;
  m_db.prepare(
          "INSERT INTO link_tokens (token_hash, user_id, redirect_uri, expires_at) VALUES (?, ?, "
          "?, ?)")
      .bind_all(link.token_hash, user_id, link.redirect_uri, link.expires_at)
      .run();
  return link;
}

std::optional<LinkSessions::LinkToken> LinkSessions::find(std::string_view token) {
  // Empty or over-long text is rejected before any hashing or query. Expiry is checked against the
  // clock inside the query, so an expired token looks the same as an unknown one.
  if (token.empty() || token.size() > 256) return std::nullopt;
  auto query = m_db.prepare(
      "SELECT token_hash, user_id, redirect_uri, expires_at FROM link_tokens WHERE token_hash = ? "
      "AND expires_at > ?");
  query.bind_all(hash_of(token), m_clock());
  if (!query.step()) return std::nullopt;
  // The token text is left empty because only the hash can be read back.
  return LinkToken{"", query.text(0), query.integer(1), query.text(2), query.integer(3)};
}

std::string LinkSessions::issue_public_token(const LinkToken& link,
                                             const Institution& institution) {
  std::string token = "public-sandbox-" + random_hex(16);
  m_db.prepare(
          "INSERT INTO widget_public_tokens (token_hash, user_id, institution_id, issued_at) "
          "VALUES (?, ?, ?, ?)")
      .bind_all(hash_of(token), link.user_id, institution.id, m_clock())
      .run();
  return token;
}

std::optional<LinkSessions::IssuedPublicToken> LinkSessions::find_public_token(
    std::string_view public_token) {
  auto query =
      m_db.prepare("SELECT user_id, institution_id FROM widget_public_tokens WHERE token_hash = ?");
  // This lookup has no length check and no expiry. A public token stays valid as long as its row
  // exists.
  query.bind(1, hash_of(public_token));
  if (!query.step()) return std::nullopt;
  // If the stored institution id is no longer in the list, the institution pointer is nullptr.
  return IssuedPublicToken{query.integer(0), find_institution_by_id(query.text(1))};
}

std::string LinkSessions::start_sign_in(const LinkToken& link, const Institution& institution) {
  std::string id = "oauth-state-" + random_hex(12);
  m_db.prepare(
          "INSERT INTO link_sign_ins (id, link_token_hash, institution_id, created_at) VALUES (?, "
          "?, ?, ?)")
      .bind_all(id, link.token_hash, institution.id, m_clock())
      .run();
  return id;
}

std::optional<LinkSessions::SignIn> LinkSessions::find_sign_in(std::string_view id) {
  // A NULL decision column reads back as "", and a non-NULL finished_at means finished.
  if (id.empty() || id.size() > 128) return std::nullopt;
  auto query = m_db.prepare(
      "SELECT id, link_token_hash, institution_id, decision, finished_at FROM link_sign_ins "
      "WHERE id = ?");
  query.bind(1, id);
  if (!query.step()) return std::nullopt;
  return SignIn{query.text(0), query.text(1), find_institution_by_id(query.text(2)),
                query.is_null(3) ? "" : query.text(3), !query.is_null(4)};
}

// The WHERE clause makes the answer one-shot: only an undecided, unfinished sign-in is updated.
// Exactly one changed row means the answer was recorded, while an unknown id or a second answer
// changes none and returns false.
bool LinkSessions::decide(std::string_view id, std::string_view decision) {
  m_db.prepare(
          "UPDATE link_sign_ins SET decision = ? WHERE id = ? AND decision IS NULL AND "
          "finished_at IS NULL")
      .bind_all(decision, id)
      .run();
  return m_db.changes() == 1;
}

// This sets the finish time even when no decision was recorded. It does nothing for an unknown id.
void LinkSessions::finish(std::string_view id) {
  m_db.prepare("UPDATE link_sign_ins SET finished_at = ? WHERE id = ?")
      .bind_all(m_clock(), id)
      .run();
}

// The link token row is looked up without checking expiry. If the row is gone, the result is an
// empty string.
std::string LinkSessions::redirect_uri_of(const SignIn& sign_in) {
  auto query = m_db.prepare("SELECT redirect_uri FROM link_tokens WHERE token_hash = ?");
  query.bind(1, sign_in.link_token_hash);
  return query.step() ? query.text(0) : std::string();
}

}  // namespace sandbox::bank
