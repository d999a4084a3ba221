/*
 * Handles sign-up, login and reset requests against the users table. Every address goes through
 * normalize_email before lookup or insert, so stored and queried emails share one form.
 * register_user gathers all validation errors before writing anything. An unknown address in
 * authenticate is checked against a lazily made hash of random bytes, so known and unknown
 * addresses both run one verification.
 */
#include "accounts.h"

#include <algorithm>

#include "http_types.h"

namespace sandbox {

namespace {

constexpr std::size_t kMinPasswordLength = 8;
constexpr std::size_t kMaxPasswordLength = 1024;
constexpr std::size_t kMaxEmailLength = 254;

bool plausible_email(std::string_view email) {
  if (email.empty() || email.size() > kMaxEmailLength) return false;
  // Bytes are read as unsigned so UTF-8 bytes above 0x7f are not treated as negative and rejected.
  if (std::any_of(email.begin(), email.end(),
                  [](unsigned char c) { return c <= ' ' || c == 0x7f; })) {
    return false;
  }
  auto at = email.find('@');
  if (at == std::string_view::npos || at == 0 ||
      email.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  std::string_view domain = email.substr(at + 1);
  return domain.find('.') != std::string_view::npos && domain.front() != '.' &&
         domain.back() != '.';
}

}  // namespace

std::string normalize_email(std::string_view email) {
  auto first = email.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  auto last = email.find_last_not_of(" \t\r\n");
  return to_lower(email.substr(first, last - first + 1));
}

Accounts::Accounts(Database& db, crypto::PasswordCost cost, Clock clock)
    : m_db(db), m_cost(cost), m_clock(std::move(clock)) {}

Accounts::Registration Accounts::register_user(std::string_view email_input,
                                               std::string_view password,
                                               std::string_view confirmation) {
  Registration result;
  // Email and password checks are independent, so one form can list errors for both. The duplicate
  // lookup runs only for a plausible address.
  std::string email = normalize_email(email_input);
  if (email.empty()) {
    result.errors.push_back("Email can't be blank");
  } else if (!plausible_email(email)) {
    result.errors.push_back("Email is invalid");
  } else if (find_by_email(email)) {
    result.errors.push_back("Email has already been taken");
  }
  if (password.size() < kMinPasswordLength) {
    result.errors.push_back("Password is too short (minimum is 8 characters)");
  } else if (password.size() > kMaxPasswordLength) {
    result.errors.push_back("Password is too long (maximum is 1024 characters)");
  }
  if (confirmation != password) {
    result.errors.push_back("Password confirmation doesn't match Password");
  }
  if (!result.errors.empty()) return result;

  m_db.prepare("INSERT INTO users (email, password_hash, created_at) VALUES (?, ?, ?)")
      .bind_all(email, crypto::hash_password(password, m_cost), m_clock())
      .run();
  result.user = User{m_db.last_insert_id(), email};
  return result;
}

std::optional<User> Accounts::authenticate(std::string_view email_input,
                                           std::string_view password) {
  auto found = find_by_email(normalize_email(email_input));
  if (!found) {
    // The result is discarded. The call makes an unknown address pay the same verification cost.
    crypto::verify_password(unknown_user_hash(), password);
    return std::nullopt;
  }
  if (!crypto::verify_password(found->second, password)) return std::nullopt;
  return found->first;
}

void Accounts::record_password_reset(std::string_view email_input) {
  // The address is not validated here, so it is capped at the maximum length before storing. A row
  // is written whether or not an account matches, with an empty user id when none does.
  std::string email = normalize_email(email_input).substr(0, kMaxEmailLength);
  auto found = find_by_email(email);
  std::optional<std::int64_t> user_id;
  if (found) user_id = found->first.id;
  m_db.prepare(
          "INSERT INTO password_reset_requests (email, user_id, requested_at) VALUES (?, ?, ?)")
      .bind_all(email, user_id, m_clock())
      .run();
}

std::optional<std::pair<User, std::string>> Accounts::find_by_email(const std::string& email) {
  auto query = m_db.prepare("SELECT id, email, password_hash FROM users WHERE email = ?");
  query.bind(1, email);
  // Only the first row is read, and no row means no account.
  if (!query.step()) return std::nullopt;
  return std::make_pair(User{query.integer(0), query.text(1)}, query.text(2));
}

const std::string& Accounts::unknown_user_hash() {
  // Made once and kept for the object's lifetime, so the hashing cost is paid a single time.
  if (m_unknown_user_hash.empty()) {
    m_unknown_user_hash = crypto::hash_password(crypto::random_bytes(16), m_cost);
  }
  return m_unknown_user_hash;
}

}  // namespace sandbox
