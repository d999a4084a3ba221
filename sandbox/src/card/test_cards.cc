/*
 * Validates card details as typed into the card field and classifies valid cards by test number.
 * check_card runs its checks in a fixed order: number length and Luhn checksum, expiry format,
 * month range, expiry against today's UTC month, CVC, then postal code. It returns the first
 * refusal with the processor's code and message. An accepted card keeps only its brand, last four
 * digits and expiry. Two fixed numbers select a decline or an authentication requirement.
 */
#include "card/test_cards.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "calendar.h"

namespace sandbox::card {

namespace {

constexpr std::string_view kDeclinedNumber = "4000000000000002";
constexpr std::string_view kAuthenticationNumber = "4000002760003184";

// The text without spaces, or empty when anything else than digits remains.
std::string digits_of(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c == ' ') continue;
    // Any character other than a space or digit empties the result: "4242-4242" gives "", while
    // "4242 4242" gives "42424242".
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    digits += c;
  }
  return digits;
}

bool passes_luhn(const std::string& digits) {
  int sum = 0;
  bool twice = false;
  // Doubles every second digit from the right and subtracts 9 from results above 9. For
  // "4242424242424242", the eight doubled 4s give 64 and the eight 2s give 16, so the sum is 80
  // and the number passes.
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int digit = *it - '0';
    if (twice) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
    twice = !twice;
  }
  return sum % 10 == 0;
}

std::string brand_of(const std::string& digits) {
  // Reached only after the 12-digit minimum has been checked, so the first four digits always
  // exist for stoi.
  auto prefix = [&](std::size_t length) { return std::stoi(digits.substr(0, length)); };
  if (digits.starts_with("4")) return "visa";
  // The checks run in order, so a leading 4 has already matched. The 51–55 and 2221–2720 prefix
  // ranges map to the same brand.
  if ((prefix(2) >= 51 && prefix(2) <= 55) || (prefix(4) >= 2221 && prefix(4) <= 2720)) {
    return "mastercard";
  }
  if (digits.starts_with("34") || digits.starts_with("37")) return "amex";
  if (digits.starts_with("6011") || digits.starts_with("65")) return "discover";
  return "unknown";
}

RefusedCard refused(std::string code, std::string message) {
  return {std::move(code), std::move(message)};
}

}  // namespace

std::variant<AcceptedCard, RefusedCard> check_card(const EnteredCard& entered,
                                                   std::int64_t today_millis) {
  std::string number = digits_of(entered.number);
  if (number.size() < 12) {
    // A number containing characters other than spaces and digits is invalid rather than
    // incomplete. An empty or all-space entry is incomplete.
    if (number.empty() && !entered.number.empty() &&
        entered.number.find_first_not_of(' ') != std::string::npos) {
      return refused("invalid_number", "Your card number is invalid.");
    }
    return refused("incomplete_number", "Your card number is incomplete.");
  }
  // Lengths of 12 to 19 digits are accepted; a longer number or a bad checksum is invalid.
  if (number.size() > 19 || !passes_luhn(number)) {
    return refused("invalid_number", "Your card number is invalid.");
  }

  // "MM/YY" with or without spaces, a one-digit month before a slash, or
  // the digits alone ("MMYY", "MMYYYY").
  std::string month_digits;
  std::string year_digits;
  // With a slash, each side is read on its own, so "1/27" gives month 1. Without one, the first
  // two digits are the month: "1227" gives year 27, "122027" gives 2027, and "127" leaves year
  // "7", which fails the length check.
  if (auto slash = entered.expiry.find('/'); slash != std::string::npos) {
    month_digits = digits_of(entered.expiry.substr(0, slash));
    year_digits = digits_of(entered.expiry.substr(slash + 1));
  } else {
    std::string digits = digits_of(entered.expiry);
    month_digits = digits.substr(0, std::min<std::size_t>(2, digits.size()));
    year_digits = digits.size() > 2 ? digits.substr(2) : std::string();
  }
  if (month_digits.empty() || month_digits.size() > 2 ||
      (year_digits.size() != 2 && year_digits.size() != 4)) {
    return refused("incomplete_expiry", "Your card's expiration date is incomplete.");
  }
  int month = std::stoi(month_digits);
  int year = std::stoi(year_digits);
  // Two-digit years fall in the 2000s, so "27" becomes 2027.
  if (year_digits.size() == 2) year += 2000;
  if (month < 1 || month > 12) {
    return refused("invalid_expiry_month", "Your card's expiration month is invalid.");
  }
  auto today = std::chrono::year_month_day{
      std::chrono::sys_days{std::chrono::days{calendar::day_from_millis(today_millis)}}};
  int this_year = static_cast<int>(today.year());
  int this_month = static_cast<int>(static_cast<unsigned>(today.month()));
  // The comparison is by month, so a card that expires in the current month still passes.
  if (year < this_year || (year == this_year && month < this_month)) {
    return refused("invalid_expiry_year_past", "Your card's expiration date is in the past.");
  }
  // An expiry more than 50 years ahead is refused as an invalid year.
  if (year > this_year + 50) {
    return refused("invalid_expiry_year", "Your card's expiration year is invalid.");
  }

  std::string cvc = digits_of(entered.cvc);
  // A space anywhere in the CVC is refused, even though digits_of would have skipped it.
  if (cvc.size() < 3 || cvc.size() > 4 || entered.cvc.find(' ') != std::string::npos) {
    return refused("incomplete_cvc", "Your card's security code is incomplete.");
  }
  // Only a blank postal code is refused; its content is not checked.
  if (entered.postal_code.find_first_not_of(' ') == std::string::npos) {
    return refused("incomplete_zip", "Your postal code is incomplete.");
  }

  CardBehaviour behaviour = CardBehaviour::Succeeds;
  // Compares the space-free digits, so either test number also matches when typed with spaces.
  // Every other valid number succeeds.
  if (number == kDeclinedNumber) behaviour = CardBehaviour::Declined;
  if (number == kAuthenticationNumber) behaviour = CardBehaviour::NeedsAuthentication;
  // The last four digits come from the cleaned number, and the year is always four digits by this
  // point.
  return AcceptedCard{{brand_of(number), number.substr(number.size() - 4), month, year}, behaviour};
}

}  // namespace sandbox::card
