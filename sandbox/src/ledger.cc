/*
 * Keeps each user's prepaid balance in millicents in the users table, records credits and paid
 * calls in the credits and usage_records tables, and reads them back as JSON reports. credit and
 * charge each run two statements: a balance update, then an insert stamped with the injected
 * clock's time. invoked_at is compared with millisecond timestamps, so the clock is read as
 * milliseconds. The reports share kRecordColumns and record_from_row, which turn stored millicents
 * into cents and timestamps into text. usage_log builds its WHERE clause with Conditions, whose
 * SQL text and bind order must stay in step.
 */
#include "ledger.h"

#include <stdexcept>
#include <vector>

#include "calendar.h"
#include "money.h"

namespace sandbox {

namespace {

// The column order fixes the indices record_from_row reads, from 0 for id to 7 for invoked_at, so
// adding or moving a column means changing both.
constexpr const char* kRecordColumns =
    "id, capability, provider, raw_millicents, markup_millicents, total_millicents, status, "
    "invoked_at";

// Amounts are stored in millicents but reported in cents, under names that differ from the
// columns: raw_millicents is reported as raw_cost_cents, for example.
Json record_from_row(const Statement& row) {
  return {{"id", row.integer(0)},
          {"capability", row.text(1)},
          {"provider", row.text(2)},
          {"raw_cost_cents", cents_from_millicents(row.integer(3))},
          {"markup_cents", cents_from_millicents(row.integer(4))},
          {"total_charged_cents", cents_from_millicents(row.integer(5))},
          {"status", row.text(6)},
          {"invoked_at", calendar::format_timestamp(row.integer(7))}};
}

// A WHERE clause over usage_records and the values of its parameters, in order.
struct Conditions {
  // Every clause starts with the user filter. conditions_for appends " AND column = ?" pieces, so
  // sql and the binding order in bind must grow together.
  std::string sql = "user_id = ?";
  // Values for the text equality clauses, in the order their placeholders were appended.
  std::vector<std::string> texts;
  std::int64_t user_id;
  // Set only when the filter has since_day. Its clause always comes after all text clauses, so it
  // is bound last.
  std::optional<std::int64_t> since_millis;

  // Binds from index + 1 onward in placeholder order: user_id, then texts, then since_millis.
  // index is left on the last one bound so callers can append LIMIT and OFFSET after it. For a
  // filter with capability and since_day it ends at 3.
  void bind(Statement& statement, int& index) const {
    statement.bind(++index, user_id);
    for (const auto& text : texts) statement.bind(++index, std::string_view(text));
    if (since_millis) statement.bind(++index, *since_millis);
  }
};

// Each filter member that is present adds one placeholder, in the fixed order capability,
// provider, status, since_day. Absent ones add nothing, so an empty filter yields only "user_id =
// ?".
Conditions conditions_for(std::int64_t user_id, const Ledger::UsageFilter& filter) {
  Conditions conditions;
  conditions.user_id = user_id;
  // Only the fixed column names below are spliced into the SQL; the filter's value always goes
  // through a placeholder.
  auto add_text = [&](const char* column, const std::optional<std::string>& value) {
    if (!value) return;
    conditions.sql += std::string(" AND ") + column + " = ?";
    conditions.texts.push_back(*value);
  };
  add_text("capability", filter.capability);
  add_text("provider", filter.provider);
  add_text("status", filter.status);
  if (filter.since_day) {
    conditions.sql += " AND invoked_at >= ?";
    // since_day is a day number, turned into the millisecond timestamp of that day's start to
    // compare with invoked_at.
    conditions.since_millis = calendar::millis_from_day(*filter.since_day);
  }
  return conditions;
}

}  // namespace

// The database is held by reference, so it must outlive the ledger.
Ledger::Ledger(Database& db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

// Throws rather than returning zero when no users row has this id.
std::int64_t Ledger::balance_millicents(std::int64_t user_id) {
  auto query = m_db.prepare("SELECT balance_millicents FROM users WHERE id = ?");
  query.bind(1, user_id);
  if (!query.step()) throw std::runtime_error("balance of a missing user");
  return query.integer(0);
}

// The balance gains the amount in millicents, while the credits row keeps it in cents. Crediting 5
// cents adds 5 * kMillicentsPerCent to the balance and writes 5 in amount_cents.
void Ledger::credit(std::int64_t user_id, std::int64_t cents, std::string_view source) {
  m_db.prepare("UPDATE users SET balance_millicents = balance_millicents + ? WHERE id = ?")
      .bind_all(cents * kMillicentsPerCent, user_id)
      .run();
  m_db.prepare(
          "INSERT INTO credits (user_id, amount_cents, source, created_at) VALUES (?, ?, ?, ?)")
      .bind_all(user_id, cents, source, m_clock())
      .run();
}

// Subtracts raw plus markup. With raw 300 and markup 60 the balance drops by 360 millicents, and
// the record stores all three figures. The status is always written as 'success'.
void Ledger::charge(std::int64_t user_id, std::string_view capability, const Price& price) {
  m_db.prepare("UPDATE users SET balance_millicents = balance_millicents - ? WHERE id = ?")
      .bind_all(price.total_millicents(), user_id)
      .run();
  m_db.prepare(
          "INSERT INTO usage_records (user_id, capability, provider, raw_millicents, "
          "markup_millicents, total_millicents, status, invoked_at) "
          "VALUES (?, ?, ?, ?, ?, ?, 'success', ?)")
      .bind_all(user_id, capability, price.provider, price.raw_millicents, price.markup_millicents,
                price.total_millicents(), m_clock())
      .run();
}

// The same WHERE clause runs twice, once for the total count and once for the page of rows, and
// each statement is bound from index 0.
Json Ledger::usage_log(std::int64_t user_id, const UsageFilter& filter) {
  Conditions conditions = conditions_for(user_id, filter);

  auto count = m_db.prepare("SELECT COUNT(*) FROM usage_records WHERE " + conditions.sql);
  int index = 0;
  conditions.bind(count, index);
  // COUNT(*) always yields one row, so the result of step is not checked.
  count.step();
  std::int64_t total = count.integer(0);

  // Ties on invoked_at are broken by id, so the order is the same on every call and pages neither
  // repeat nor skip rows.
  auto rows = m_db.prepare(std::string("SELECT ") + kRecordColumns + " FROM usage_records WHERE " +
                           conditions.sql + " ORDER BY invoked_at DESC, id DESC LIMIT ? OFFSET ?");
  // Reset so the second statement's placeholders are numbered from 1 again.
  index = 0;
  conditions.bind(rows, index);
  rows.bind(++index, kUsagePageSize);
  // Page 1 starts at offset 0 and page 3 at offset 40.
  rows.bind(++index, (filter.page - 1) * kUsagePageSize);
  Json records = Json::array();
  while (rows.step()) records.push_back(record_from_row(rows));

  // Ceiling division with a floor of 1: 0 records gives 1 page, 20 records give 1 page and 21 give
  // 2.
  std::int64_t pages = std::max<std::int64_t>(1, (total + kUsagePageSize - 1) / kUsagePageSize);
  return {{"records", std::move(records)},
          {"total", total},
          {"page", filter.page},
          {"pages", pages},
          {"per_page", kUsagePageSize}};
}

// The totals cover all of the user's records, not just the limit returned. COALESCE makes the sum
// 0 when there are none.
Json Ledger::recent_usage(std::int64_t user_id, std::int64_t limit) {
  auto totals = m_db.prepare(
      "SELECT COUNT(*), COALESCE(SUM(total_millicents), 0) FROM usage_records WHERE user_id = ?");
  totals.bind(1, user_id);
  totals.step();
  auto rows = m_db.prepare(std::string("SELECT ") + kRecordColumns +
                           " FROM usage_records WHERE user_id = ? "
                           "ORDER BY invoked_at DESC, id DESC LIMIT ?");
  rows.bind_all(user_id, limit);
  Json logs = Json::array();
  while (rows.step()) logs.push_back(record_from_row(rows));
  // This report gives dollars, while the others give cents.
  return {{"total_calls", totals.integer(0)},
          {"total_charged_dollars", dollars_from_millicents(totals.integer(1))},
          {"logs", std::move(logs)}};
}

// Every figure except the all-time total counts only records from the first day of the clock's
// current month onward.
Json Ledger::summary(std::int64_t user_id) {
  std::int64_t today = calendar::day_from_millis(m_clock());
  std::int64_t month_start = calendar::millis_from_day(calendar::first_of_month(today));

  auto month = m_db.prepare(
      "SELECT COUNT(*), COALESCE(SUM(total_millicents), 0), COALESCE(SUM(raw_millicents), 0), "
      "COALESCE(SUM(markup_millicents), 0) FROM usage_records WHERE user_id = ? AND invoked_at >= "
      "?");
  month.bind_all(user_id, month_start);
  month.step();

  auto all_time = m_db.prepare(
      "SELECT COALESCE(SUM(total_millicents), 0) FROM usage_records WHERE user_id = ?");
  all_time.bind(1, user_id);
  all_time.step();

  // Groups this month's records by the given column, with the largest total first and ties ordered
  // by the column's value. column is spliced into the SQL and is only "capability" or "provider"
  // below. SUM needs no COALESCE because each group has at least one row.
  auto breakdown = [&](const char* column) {
    auto rows = m_db.prepare(std::string("SELECT ") + column +
                             ", COUNT(*), SUM(total_millicents) FROM usage_records "
                             "WHERE user_id = ? AND invoked_at >= ? GROUP BY " +
                             column + " ORDER BY SUM(total_millicents) DESC, " + column);
    rows.bind_all(user_id, month_start);
    Json entries = Json::array();
    while (rows.step()) {
      entries.push_back({{column, rows.text(0)},
                         {"call_count", rows.integer(1)},
                         {"total_cents", cents_from_millicents(rows.integer(2))}});
    }
    return entries;
  };

  Json months = Json::array();
  // back counts down from 11 to 0, so months come out oldest first and end with the current one.
  // Each window runs from first_of_month(today, -back) up to, but not including, the next first.
  for (int back = 11; back >= 0; --back) {
    std::int64_t first = calendar::first_of_month(today, -back);
    std::int64_t next = calendar::first_of_month(today, -back + 1);
    auto rows = m_db.prepare(
        "SELECT COUNT(*), COALESCE(SUM(total_millicents), 0) FROM usage_records "
        "WHERE user_id = ? AND invoked_at >= ? AND invoked_at < ?");
    rows.bind_all(user_id, calendar::millis_from_day(first), calendar::millis_from_day(next));
    rows.step();
    months.push_back({{"month", calendar::month_key(first)},
                      {"call_count", rows.integer(0)},
                      {"total_cents", cents_from_millicents(rows.integer(1))}});
  }

  // The month and all_time statements stay open until here, where their columns are read. The
  // breakdowns run while this object is built.
  return {{"this_month_total_cents", cents_from_millicents(month.integer(1))},
          {"this_month_raw_cost_cents", cents_from_millicents(month.integer(2))},
          {"this_month_markup_cents", cents_from_millicents(month.integer(3))},
          {"all_time_total_cents", cents_from_millicents(all_time.integer(0))},
          {"call_count_this_month", month.integer(0)},
          {"breakdown_by_capability", breakdown("capability")},
          {"breakdown_by_provider", breakdown("provider")},
          {"last_12_months", std::move(months)}};
}

}  // namespace sandbox
