#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bank/institutions.h"
#include "clock.h"
#include "database.h"

namespace sandbox::bank {

// What the link widget stand-in remembers between its steps: the link tokens
// that link_session issued, the public tokens the widget handed out, and the
// bank sign-ins that went through the consent page. Tokens are kept only as
// hashes, like every other secret of the sandbox.
//
//   auto link = sessions.issue(user_id, "http://127.0.0.1:47629/page.html");
//   auto found = sessions.find(link.token);              // nullopt: not ours or expired
//   auto state = sessions.start_sign_in(*found, bank);   // consent page, then resume
class LinkSessions {
 public:
  LinkSessions(Database& db, Clock clock);

  struct LinkToken {
    std::string token;  // empty when read back: only the hash is stored
    std::string token_hash;
    std::int64_t user_id = 0;
    std::string redirect_uri;  // empty when none was given
    std::int64_t expires_at = 0;
  };
  LinkToken issue(std::int64_t user_id, const std::optional<std::string>& redirect_uri);
  // The unexpired link token with that text, or nullopt.
  std::optional<LinkToken> find(std::string_view token);

  // "public-sandbox-…", exchangeable by the link token's user.
  std::string issue_public_token(const LinkToken& link, const Institution& institution);
  struct IssuedPublicToken {
    std::int64_t user_id = 0;
    const Institution* institution = nullptr;
  };
  // A public token this widget handed out, or nullopt for any other text.
  std::optional<IssuedPublicToken> find_public_token(std::string_view public_token);

  struct SignIn {
    std::string id;  // the oauth_state_id
    std::string link_token_hash;
    const Institution* institution = nullptr;
    std::string decision;  // "", "allow" or "deny"
    bool finished = false;
  };
  // A sign-in at the bank's own site; resolves to its oauth_state_id.
  std::string start_sign_in(const LinkToken& link, const Institution& institution);
  std::optional<SignIn> find_sign_in(std::string_view id);
  // Records the user's answer on the consent page; false when the sign-in is
  // unknown, already answered or finished.
  bool decide(std::string_view id, std::string_view decision);
  void finish(std::string_view id);

  // The redirect address of the sign-in's link token (empty when none).
  std::string redirect_uri_of(const SignIn& sign_in);

 private:
  Database& m_db;
  Clock m_clock;
};

}  // namespace sandbox::bank
