#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/test_cards.h"
#include "clock.h"
#include "database.h"

namespace sandbox::card {

// A payment of a fixed amount that a card completes. Its status moves from
// "requires_payment_method" (new, or its last card was declined) through
// "requires_action" (the card asks the cardholder to authenticate) to
// "succeeded"; a succeeded payment is credited to its user's balance once.
struct PaymentIntent {
  std::string id;
  std::int64_t user_id = 0;
  std::int64_t amount_cents = 0;
  std::string status;
  bool credited = false;
};

struct SavedCard {
  std::string id;
  CardDetails details;
  bool needs_authentication = false;
  bool is_default = false;
};

// The card processor's records: payments and the cards users saved. The
// client secret of a payment is its only credential and is kept as a hash.
class CardPayments {
 public:
  CardPayments(Database& db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

  struct NewIntent {
    std::string id;
    std::string client_secret;
  };
  NewIntent create_intent(std::int64_t user_id, std::int64_t amount_cents);

  // Only the user's own payments are found by id.
  std::optional<PaymentIntent> intent_of_user(std::int64_t user_id, std::string_view id);
  std::optional<PaymentIntent> intent_by_secret(std::string_view client_secret);

  void set_status(const std::string& id, std::string_view status);
  // The card that is waiting for the cardholder's authentication.
  void hold_card(const std::string& id, const CardDetails& card);
  std::optional<CardDetails> held_card(const std::string& id);
  // False when the payment had been credited already.
  bool mark_credited(const std::string& id);

  // Saves a card once per brand, last digits and expiry; the user's first
  // card becomes the default.
  void save_card(std::int64_t user_id, const CardDetails& card, bool needs_authentication);
  // Oldest first.
  std::vector<SavedCard> saved_cards(std::int64_t user_id);

  // A payment by a saved card that went through at once, already credited.
  std::string record_saved_card_charge(std::int64_t user_id, std::int64_t amount_cents);

 private:
  Database& m_db;
  Clock m_clock;
};

}  // namespace sandbox::card
