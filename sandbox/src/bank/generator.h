#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bank/institutions.h"
#include "bank/transaction.h"

namespace sandbox::bank {

// How much history a new connection releases: the number of days up to
// today, and how many everyday purchases each of those days holds (0 to 3 at
// random when not set). Large values give the big histories that tests and
// benchmarks of the sync need; the data stays determined by the seed.
struct HistoryShape {
  std::int64_t days = 90;
  std::optional<std::int64_t> purchases_per_day;
};

// The fake bank's story for one connection, fully determined by its seed:
// account ids, opening balances, the history (90 days unless shaped
// otherwise) and every later bank day.
//
// History: paychecks, rent, bills, transfers to savings, card payments,
// interest and everyday purchases; purchases of the last two days are still
// pending. Each later day posts the pending purchases under new ids (tips
// added for restaurants) and removes the pending versions, cancels one
// authorisation now and then, corrects the amount of a recent purchase, and
// adds new pending purchases and the odd deposit.
class Generator {
 public:
  Generator(std::uint64_t seed, const Institution& institution, HistoryShape shape = {});

  std::string account_id(AccountRole role) const;
  // Opening balance of the account (amount owed, for credit).
  std::int64_t opening_cents(AccountRole role) const;

  // `serial` numbers the transactions of the connection; it is advanced past
  // every id handed out, so the caller keeps it between calls.
  std::vector<BankEvent> history(std::int64_t today, std::int64_t& serial) const;
  // Bank day `day_number` (1, 2, ...) happening on `today`, given the live
  // transactions in the order they were added.
  std::vector<BankEvent> next_day(std::int64_t day_number, std::int64_t today,
                                  const std::vector<BankTransaction>& live,
                                  std::int64_t& serial) const;

 private:
  struct Builder;

  std::uint64_t m_seed;
  const Institution& m_institution;
  HistoryShape m_shape;
};

}  // namespace sandbox::bank
