#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace sandbox::card {

// What a card entered in the card field is, once its details hold up. The
// number itself is never kept: only its brand and last four digits.
struct CardDetails {
  std::string brand;  // lower case: "visa", "mastercard", "amex", "discover", "unknown"
  std::string last4;
  int exp_month = 0;
  int exp_year = 0;  // four digits
};

// How a valid card behaves when charged, as in a card processor's test mode:
//   4000 0000 0000 0002  declined ("Your card was declined.")
//   4000 0027 6000 3184  asks the cardholder to authenticate every payment
//   any other valid number (e.g. 4242 4242 4242 4242) succeeds
enum class CardBehaviour { Succeeds, Declined, NeedsAuthentication };

struct AcceptedCard {
  CardDetails details;
  CardBehaviour behaviour;
};

// Why the entered details were refused, in the processor's words.
struct RefusedCard {
  std::string code;  // "incomplete_number", "invalid_number", "invalid_expiry_month", ...
  std::string message;
};

struct EnteredCard {
  std::string number;       // digits, spaces allowed
  std::string expiry;       // "MM/YY" (spaces allowed, "MMYY" and "MM/YYYY" too)
  std::string cvc;          // three or four digits
  std::string postal_code;  // any non-empty text
};

// Checks the entered details against the date `today_millis` falls in (UTC).
std::variant<AcceptedCard, RefusedCard> check_card(const EnteredCard& entered,
                                                   std::int64_t today_millis);

}  // namespace sandbox::card
