/*
 * Holds the fixed list of sandbox banks and looks them up by display name or by id. The list is
 * built once and shared, so the pointers the lookups return stay valid for the whole run. A lookup
 * that matches no bank returns nullptr, and callers must check for it.
 */
#include "institutions.h"

#include "http_types.h"

namespace sandbox::bank {

// The static local is built on first use and never freed, which is what keeps the returned
// pointers valid. Each bank lists its checking, savings-like and credit accounts in that order.
// Balances are in cents, and the credit limit is nonzero only on the credit account.
const std::array<Institution, 3>& institutions() {
  static const std::array<Institution, 3> all = {{
      {"ins_sandbox_larkspur",
       "Larkspur Community Bank",
       {{{AccountRole::Checking, "Everyday Checking", "Larkspur Everyday Checking Account",
          "depository", "checking", "0001", 245000, 0},
         {AccountRole::Savings, "High-Yield Savings", "Larkspur High-Yield Savings Account",
          "depository", "savings", "0002", 1200000, 0},
         {AccountRole::Credit, "Rewards Card", "Larkspur Rewards Credit Card", "credit",
          "credit card", "3333", 41000, 500000}}}},
      {"ins_sandbox_ironbridge",
       "Ironbridge Credit Union",
       {{{AccountRole::Checking, "Share Checking", "Ironbridge Share Draft Checking", "depository",
          "checking", "1010", 182500, 0},
         {AccountRole::Savings, "Share Savings", "Ironbridge Primary Share Savings", "depository",
          "savings", "1011", 640000, 0},
         {AccountRole::Credit, "Platinum Card", "Ironbridge Platinum Credit Card", "credit",
          "credit card", "7788", 125000, 800000}}}},
      {"ins_sandbox_meridian",
       "Meridian Peaks Bank",
       {{{AccountRole::Checking, "Premier Checking", "Meridian Premier Checking", "depository",
          "checking", "4401", 318000, 0},
         {AccountRole::Savings, "Money Market", "Meridian Peaks Money Market Account", "depository",
          "money market", "4402", 2150000, 0},
         {AccountRole::Credit, "Cash Back Card", "Meridian Cash Back Credit Card", "credit",
          "credit card", "9901", 8800, 300000}}}},
  }};
  return all;
}

// Both sides are lowercased before comparing, so "larkspur community bank" finds the same entry as
// its capitalised name. If two names differ only in case, the first one in the list wins.
const Institution* find_institution_by_name(std::string_view name) {
  std::string wanted = to_lower(name);
  for (const auto& institution : institutions()) {
    if (to_lower(institution.name) == wanted) return &institution;
  }
  return nullptr;
}

// The id must match exactly, with case counted. Unknown ids, including ids read back from stored
// rows, give nullptr.
const Institution* find_institution_by_id(std::string_view id) {
  for (const auto& institution : institutions()) {
    if (institution.id == id) return &institution;
  }
  return nullptr;
}

}  // namespace sandbox::bank
