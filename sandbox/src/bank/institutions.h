#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sandbox::bank {

enum class AccountRole { Checking, Savings, Credit };

struct AccountTemplate {
  AccountRole role;
  std::string_view name;
  std::string_view official_name;
  std::string_view type;     // "depository" or "credit"
  std::string_view subtype;  // "checking", "savings", "money market", "credit card"
  std::string_view mask;
  std::int64_t opening_cents;       // balance (owed, for credit) before the history starts
  std::int64_t credit_limit_cents;  // credit accounts only
};

// A made-up bank of the sandbox. Every one has a checking, a savings-like and
// a credit account, in that order, so the generator can treat them alike.
struct Institution {
  std::string_view id;
  std::string_view name;
  std::array<AccountTemplate, 3> accounts;
};

// The sandbox banks, in a fixed order.
const std::array<Institution, 3>& institutions();

// The bank of that name (case-insensitive), or none.
const Institution* find_institution_by_name(std::string_view name);
const Institution* find_institution_by_id(std::string_view id);

}  // namespace sandbox::bank
