/*
 * Stores card payments and saved cards in two tables, payment_intents and payment_methods. A
 * payment gets a random id and a client secret, and only the secret's SHA-256 hex digest is
 * stored; later lookups hash the presented secret and match that digest. Status, a card held for
 * authentication and a one-time credited timestamp are updated in place by id, and callers choose
 * the order of transitions. Saved cards are kept once per user, brand, last four digits and
 * expiry. Timestamps come from the injected clock.
 */
#include "card/card_payments.h"

#include "crypto.h"

namespace sandbox::card {

namespace {

// Lookups by secret compare against this digest, so the plain secret exists only in the NewIntent
// returned at creation.
std::string secret_hash(std::string_view client_secret) {
  return crypto::hex_encode(crypto::sha256(client_secret));
}

// The 12 random bytes become 24 hex characters after the prefix, e.g. "pi_" followed by 24 hex
// digits.
std::string new_id(std::string_view prefix) {
  return std::string(prefix) + crypto::hex_encode(crypto::random_bytes(12));
}

// The last column evaluates to 1 or 0 and is read back as the credited flag. The column order must
// match intent_from_row.
constexpr const char* kIntentColumns = "id, user_id, amount_cents, status, credited_at IS NOT NULL";

PaymentIntent intent_from_row(const Statement& row) {
  return {row.text(0), row.integer(1), row.integer(2), row.text(3), row.integer(4) != 0};
}

}  // namespace

CardPayments::NewIntent CardPayments::create_intent(std::int64_t user_id,
                                                    std::int64_t amount_cents) {
  NewIntent intent;
  intent.id = new_id("pi_");
  // The secret embeds the payment id, then 18 random bytes in base64url, which encode to exactly
  // 24 characters with no padding.
  intent.client_secret =
      intent.id + "_secret_" + crypto::base64url_encode(crypto::random_bytes(18));
  // New payments start in requires_payment_method, with no card held and no credited time.
  m_db.prepare(
          "INSERT INTO payment_intents (id, user_id, amount_cents, client_secret_hash, status, "
          "created_at) VALUES (?, ?, ?, ?, 'requires_payment_method', ?)")
      .bind_all(intent.id, user_id, amount_cents, secret_hash(intent.client_secret), m_clock())
      .run();
  return intent;
}

std::optional<PaymentIntent> CardPayments::intent_of_user(std::int64_t user_id,
                                                          std::string_view id) {
  auto query = m_db.prepare(std::string("SELECT ") + kIntentColumns +
                            " FROM payment_intents WHERE id = ? AND user_id = ?");
  // Both the id and the user must match, so another user's payment id finds nothing.
  query.bind_all(id, user_id);
  if (!query.step()) return std::nullopt;
  return intent_from_row(query);
}

std::optional<PaymentIntent> CardPayments::intent_by_secret(std::string_view client_secret) {
  auto query = m_db.prepare(std::string("SELECT ") + kIntentColumns +
                            " FROM payment_intents WHERE client_secret_hash = ?");
  query.bind(1, secret_hash(client_secret));
  if (!query.step()) return std::nullopt;
  return intent_from_row(query);
}

void CardPayments::set_status(const std::string& id, std::string_view status) {
  m_db.prepare("UPDATE payment_intents SET status = ? WHERE id = ?").bind_all(status, id).run();
}

void CardPayments::hold_card(const std::string& id, const CardDetails& card) {
  m_db.prepare(
          "UPDATE payment_intents SET card_brand = ?, card_last4 = ?, card_exp_month = ?, "
          "card_exp_year = ? WHERE id = ?")
      .bind_all(card.brand, card.last4, card.exp_month, card.exp_year, id)
      .run();
}

std::optional<CardDetails> CardPayments::held_card(const std::string& id) {
  auto query = m_db.prepare(
      "SELECT card_brand, card_last4, card_exp_month, card_exp_year FROM payment_intents "
      "WHERE id = ? AND card_brand IS NOT NULL");
  query.bind(1, id);
  if (!query.step()) return std::nullopt;
  return CardDetails{query.text(0), query.text(1), static_cast<int>(query.integer(2)),
                     static_cast<int>(query.integer(3))};
}

bool CardPayments::mark_credited(const std::string& id) {
  // The IS NULL guard credits a payment at most once. A second call changes no row, so changes()
  // is 0 and the caller gets false.
  m_db.prepare("UPDATE payment_intents SET credited_at = ? WHERE id = ? AND credited_at IS NULL")
      .bind_all(m_clock(), id)
      .run();
  return m_db.changes() == 1;
}

void CardPayments::save_card(std::int64_t user_id, const CardDetails& card,
                             bool needs_authentication) {
  // If this user already has an identical card, nothing is inserted, even when
  // needs_authentication differs from the stored one.
  auto known = m_db.prepare(
      "SELECT 1 FROM payment_methods WHERE user_id = ? AND brand = ? AND last4 = ? AND "
      "exp_month = ? AND exp_year = ?");
  known.bind_all(user_id, card.brand, card.last4, card.exp_month, card.exp_year);
  if (known.step()) return;
  auto any = m_db.prepare("SELECT 1 FROM payment_methods WHERE user_id = ? AND is_default = 1");
  any.bind(1, user_id);
  // The new card becomes the default only when the user has no default card yet.
  bool first = !any.step();
  m_db.prepare(
          "INSERT INTO payment_methods (id, user_id, brand, last4, exp_month, exp_year, "
          "needs_authentication, is_default, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind_all(new_id("pm_"), user_id, card.brand, card.last4, card.exp_month, card.exp_year,
                needs_authentication ? 1 : 0, first ? 1 : 0, m_clock())
      .run();
}

std::vector<SavedCard> CardPayments::saved_cards(std::int64_t user_id) {
  // rowid breaks ties between cards created in the same millisecond.
  auto query = m_db.prepare(
      "SELECT id, brand, last4, exp_month, exp_year, needs_authentication, is_default "
      "FROM payment_methods WHERE user_id = ? ORDER BY created_at, rowid");
  query.bind(1, user_id);
  std::vector<SavedCard> cards;
  while (query.step()) {
    cards.push_back({query.text(0),
                     {query.text(1), query.text(2), static_cast<int>(query.integer(3)),
                      static_cast<int>(query.integer(4))},
                     query.integer(5) != 0,
                     query.integer(6) != 0});
  }
  return cards;
}

std::string CardPayments::record_saved_card_charge(std::int64_t user_id,
                                                   std::int64_t amount_cents) {
  // Creates the payment, marks it succeeded and credits it in one sequence. The payment is freshly
  // inserted with no credited time, so mark_credited's result needs no check. The client secret is
  // discarded.
  NewIntent intent = create_intent(user_id, amount_cents);
  set_status(intent.id, "succeeded");
  mark_credited(intent.id);
  return intent.id;
}

}  // namespace sandbox::card
