/*
 * Implements Bank, a fake bank whose connections, event streams and live transactions are stored
 * in the state database. link records a connection seeded by the public token's text and marks
 * that token as exchanged; find loads a connection back for its owner. Every reader first calls
 * ensure_history, which appends the generated history on first use. append gives each event the
 * next sequence number in bank_events and applies it to bank_transactions, the live table. sync
 * pages through events by sequence with cursors holding a position, and releases one more bank day
 * when the client has caught up; accounts and transactions read balances and listings from the
 * live table.
 */
#include "bank/bank.h"

#include <map>

#include "api_error.h"
#include "bank/generator.h"
#include "bank/prng.h"
#include "bank/sync_cursor.h"
#include "calendar.h"
#include "crypto.h"

namespace sandbox::bank {

namespace {

// Column order follows the SELECT in find. A stored institution id that no longer resolves is an
// internal error, not a 404.
BankItem item_from_row(const Statement& row) {
  BankItem item;
  item.id = row.integer(0);
  item.user_id = row.integer(1);
  item.external_id = row.text(2);
  item.institution = find_institution_by_id(row.text(3));
  item.institution_name = row.text(4);
  item.seed = static_cast<std::uint64_t>(row.integer(5));
  item.released_days = row.integer(6);
  item.next_serial = row.integer(7);
  if (item.institution == nullptr) throw std::runtime_error("connection of an unknown bank");
  return item;
}

Json removed_entry(const BankTransaction& transaction) {
  return {{"plaid_transaction_id", transaction.id}, {"plaid_account_id", transaction.account_id}};
}

}  // namespace

Bank::Bank(Database& db, Clock clock, HistoryShape history)
    : m_db(db), m_clock(std::move(clock)), m_history(history) {}

BankItem Bank::link(std::int64_t user_id, std::string_view public_token,
                    const std::optional<std::string>& institution_name, const Institution* picked) {
  // Only a hash of the public token is stored and looked up, so the exchanged-token table never
  // holds the token text.
  std::string token_hash = crypto::hex_encode(crypto::sha256(public_token));
  auto used = m_db.prepare("SELECT 1 FROM exchanged_public_tokens WHERE token_hash = ?");
  used.bind(1, token_hash);
  if (used.step()) {
    throw ApiError(400, "public_token has already been exchanged", "invalid_public_token");
  }

  // The seed comes from the token text, so a token would reproduce the same data; the check above
  // limits each token to one exchange.
  std::uint64_t seed = seed_from_text(public_token);
  const Institution* institution =
      institution_name ? find_institution_by_name(*institution_name) : nullptr;
  if (institution == nullptr) institution = picked;
  // Last fallback: the seed modulo the number of institutions, e.g. a seed of 12 with 5
  // institutions picks index 2.
  if (institution == nullptr) institution = &institutions()[seed % institutions().size()];

  BankItem item;
  item.user_id = user_id;
  // The external id is random rather than seeded, so it differs even between connections with
  // identical data.
  item.external_id = "item_" + crypto::hex_encode(crypto::random_bytes(12));
  item.institution = institution;
  // A reported name is kept even when it matched no institution; only an absent or empty name
  // falls back to the chosen institution's own name.
  item.institution_name = institution_name && !institution_name->empty()
                              ? *institution_name
                              : std::string(institution->name);
  item.seed = seed;
  // The unsigned seed is stored as a signed 64-bit value, and item_from_row casts it back, so the
  // bit pattern round-trips.
  m_db.prepare(
          "INSERT INTO bank_items (user_id, external_id, institution_id, institution_name, seed, "
          "created_at) VALUES (?, ?, ?, ?, ?, ?)")
      .bind_all(user_id, item.external_id, institution->id, item.institution_name,
                static_cast<std::int64_t>(seed), m_clock())
      .run();
  // The connection row is inserted first because the exchanged-token row needs its id.
  item.id = m_db.last_insert_id();
  m_db.prepare(
          "INSERT INTO exchanged_public_tokens (token_hash, item_id, exchanged_at) VALUES (?, ?, "
          "?)")
      .bind_all(token_hash, item.id, m_clock())
      .run();
  return item;
}

BankItem Bank::find(std::int64_t user_id, std::string_view external_id) {
  auto query = m_db.prepare(
      "SELECT id, user_id, external_id, institution_id, institution_name, seed, released_days, "
      "next_serial FROM bank_items WHERE external_id = ? AND user_id = ?");
  query.bind_all(external_id, user_id);
  // Because user_id is also in the filter, another user's external_id gets the same 404 as an
  // unknown one.
  if (!query.step())
    throw ApiError(404, "No bank connection with that external_id", "item_not_found");
  return item_from_row(query);
}

// Each balance is the seeded opening amount moved by the sums of live transactions, split per
// account into posted and pending.
Json Bank::accounts(BankItem& item) {
  ensure_history(item);
  Generator generator(item.seed, *item.institution, m_history);
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> sums;  // posted, pending
  for (const auto& transaction : live(item)) {
    auto& [posted, pending] = sums[transaction.account_id];
    (transaction.pending ? pending : posted) += transaction.amount_cents;
  }
  Json accounts = Json::array();
  for (const auto& account : item.institution->accounts) {
    std::string id = generator.account_id(account.role);
    // operator[] yields zero sums for an account that has no transactions yet.
    auto [posted, pending] = sums[id];
    std::int64_t opening = generator.opening_cents(account.role);
    std::int64_t current = 0;
    std::int64_t available = 0;
    // For credit, positive amounts add to what is owed; e.g. opening 20000, posted 5000, pending
    // 1000 and limit 100000 give current 25000 and available 74000 cents.
    if (account.role == AccountRole::Credit) {
      current = opening + posted;  // amount owed
      available = account.credit_limit_cents - current - pending;
    } else {
      // Elsewhere positive amounts are money out; e.g. opening 100000, posted 30000 and pending
      // 2000 give current 70000 and available 68000 cents.
      current = opening - posted;
      available = current - pending;
    }
    accounts.push_back({{"plaid_account_id", id},
                        {"name", account.name},
                        {"official_name", account.official_name},
                        {"account_type", account.type},
                        {"subtype", account.subtype},
                        {"mask", account.mask},
                        {"current_balance", static_cast<double>(current) / 100.0},
                        {"available_balance", static_cast<double>(available) / 100.0},
                        {"iso_currency_code", "USD"}});
  }
  return accounts;
}

Bank::SyncPage Bank::sync(BankItem& item, const std::optional<std::string>& cursor,
                          std::int64_t count) {
  ensure_history(item);
  // Positions count events: a cursor at position p means events 1 through p have been delivered,
  // and end is the highest sequence so far.
  std::int64_t end = last_position(item);
  std::int64_t start = 0;
  if (cursor && !cursor->empty()) {
    // decode_cursor is given this connection's external id; an empty result or a position beyond
    // end is refused.
    auto position = decode_cursor(*cursor, item.external_id);
    if (!position || *position > end) {
      throw ApiError(400, "cursor does not belong to this connection", "invalid_cursor");
    }
    start = *position;
    // A client that already has everything triggers the next bank day, so this sync returns that
    // day's events instead of an empty page.
    if (start == end) {
      release_next_day(item);
      end = last_position(item);
    }
  }
  // count limits events, not entries: start 0, end 250 and count 100 give stop 100 and has_more.
  // Several events of one transaction fold into a single entry.
  std::int64_t stop = std::min(end, start + count);

  // Fold the window's events per transaction: what it was before the window
  // (new or known to the client) and what it is at the end of it.
  struct Change {
    bool known_before = false;
    bool removed = false;
    BankTransaction latest;
  };
  std::map<std::string, Change> changes;
  std::vector<std::string> order;
  auto events = m_db.prepare(
      "SELECT kind, data FROM bank_events WHERE item_id = ? AND seq > ? AND seq <= ? ORDER BY seq");
  events.bind_all(item.id, start, stop);
  while (events.step()) {
    auto kind = kind_from_name(events.text(0));
    auto transaction = BankTransaction::from_stored_json(Json::parse(events.text(1)));
    // The first event of a transaction in the window decides known_before; an Added event means
    // the client has not seen it yet.
    auto [it, inserted] = changes.try_emplace(transaction.id);
    if (inserted) {
      it->second.known_before = kind != BankEvent::Kind::Added;
      order.push_back(transaction.id);
    }
    // Later events overwrite removed and latest, so only the final state in the window counts.
    it->second.removed = kind == BankEvent::Kind::Removed;
    it->second.latest = std::move(transaction);
  }

  SyncPage page;
  // Entries follow the order in which transactions first appear. New and then removed within the
  // window yields nothing. Known and removed yields a removed entry, known and kept yields
  // modified, and new and kept yields added.
  for (const auto& id : order) {
    const Change& change = changes[id];
    if (!change.known_before) {
      if (!change.removed) page.added.push_back(change.latest.to_client_json());
    } else if (change.removed) {
      page.removed.push_back(removed_entry(change.latest));
    } else {
      page.modified.push_back(change.latest.to_client_json());
    }
  }
  // The cursor advances to stop even when every folded change cancelled out.
  page.next_cursor = encode_cursor(item.external_id, stop);
  page.has_more = stop < end;
  return page;
}

Bank::TransactionPage Bank::transactions(BankItem& item, std::int64_t start_day,
                                         std::int64_t end_day, std::int64_t offset,
                                         std::int64_t count) {
  ensure_history(item);
  // Bounds are turned into the stored date text and compared in SQL; both are inclusive.
  std::string start = calendar::format_date(start_day);
  std::string end = calendar::format_date(end_day);

  TransactionPage page;
  // total counts every matching row regardless of offset and count.
  auto total = m_db.prepare(
      "SELECT COUNT(*) FROM bank_transactions WHERE item_id = ? AND date >= ? AND date <= ?");
  total.bind_all(item.id, start, end);
  total.step();
  page.total = total.integer(0);

  auto rows = m_db.prepare(
      "SELECT data FROM bank_transactions WHERE item_id = ? AND date >= ? AND date <= ? "
      "ORDER BY date DESC, added_seq DESC LIMIT ? OFFSET ?");
  // added_seq breaks ties within a date, newest first, so pages keep a stable order.
  rows.bind_all(item.id, start, end, count, offset);
  std::int64_t returned = 0;
  while (rows.step()) {
    page.transactions.push_back(
        BankTransaction::from_stored_json(Json::parse(rows.text(0))).to_client_json());
    ++returned;
  }
  // next_offset advances by the rows actually returned; e.g. total 230, offset 200 and count 100
  // return 30 rows, next_offset 230 and has_more false.
  page.next_offset = offset + returned;
  page.has_more = page.next_offset < page.total;
  return page;
}

void Bank::ensure_history(BankItem& item) {
  // A positive released_days means the history is already written, so generation runs once per
  // connection.
  if (item.released_days > 0) return;
  Generator generator(item.seed, *item.institution, m_history);
  // history advances item.next_serial through its reference. The new value is saved together with
  // released_days so that later days keep issuing fresh ids.
  append(item, generator.history(today(), item.next_serial));
  item.released_days = 1;
  m_db.prepare("UPDATE bank_items SET released_days = ?, next_serial = ? WHERE id = ?")
      .bind_all(item.released_days, item.next_serial, item.id)
      .run();
}

void Bank::release_next_day(BankItem& item) {
  Generator generator(item.seed, *item.institution, m_history);
  // The day is built from the current live transactions, which lets pending ones post or cancel.
  // released_days serves as the day number, so each released day's randomness is fixed.
  append(item, generator.next_day(item.released_days, today(), live(item), item.next_serial));
  item.released_days += 1;
  m_db.prepare("UPDATE bank_items SET released_days = ?, next_serial = ? WHERE id = ?")
      .bind_all(item.released_days, item.next_serial, item.id)
      .run();
}

void Bank::append(BankItem& item, const std::vector<BankEvent>& events) {
  // Events get consecutive sequence numbers after the current maximum. The live table is changed
  // in the same order, so it reflects the stream replayed up to that point.
  std::int64_t position = last_position(item);
  for (const auto& event : events) {
    const auto& transaction = event.transaction;
    std::string data = transaction.to_stored_json().dump();
    m_db.prepare(
            "INSERT INTO bank_events (item_id, seq, kind, transaction_id, data) "
            "VALUES (?, ?, ?, ?, ?)")
        .bind_all(item.id, ++position, kind_name(event.kind), transaction.id, data)
        .run();
    switch (event.kind) {
      case BankEvent::Kind::Added:
        m_db.prepare(
                "INSERT INTO bank_transactions (item_id, transaction_id, added_seq, date, data) "
                "VALUES (?, ?, ?, ?, ?)")
            .bind_all(item.id, transaction.id, position, transaction.date, data)
            .run();
        break;
      case BankEvent::Kind::Modified:
        m_db.prepare(
                "UPDATE bank_transactions SET date = ?, data = ? "
                "WHERE item_id = ? AND transaction_id = ?")
            .bind_all(transaction.date, data, item.id, transaction.id)
            .run();
        break;
      case BankEvent::Kind::Removed:
        m_db.prepare("DELETE FROM bank_transactions WHERE item_id = ? AND transaction_id = ?")
            .bind_all(item.id, transaction.id)
            .run();
        break;
    }
  }
}

std::int64_t Bank::last_position(const BankItem& item) {
  // COALESCE makes a connection without events report 0, the same position that syncing without a
  // cursor starts from.
  auto query = m_db.prepare("SELECT COALESCE(MAX(seq), 0) FROM bank_events WHERE item_id = ?");
  query.bind(1, item.id);
  query.step();
  return query.integer(0);
}

// Live transactions are listed in the order their Added events were appended.
std::vector<BankTransaction> Bank::live(const BankItem& item) {
  auto rows =
      m_db.prepare("SELECT data FROM bank_transactions WHERE item_id = ? ORDER BY added_seq");
  rows.bind(1, item.id);
  std::vector<BankTransaction> transactions;
  while (rows.step()) {
    transactions.push_back(BankTransaction::from_stored_json(Json::parse(rows.text(0))));
  }
  return transactions;
}

// The day number of the clock's current time; the history ends on it and new bank days are dated
// with it.
std::int64_t Bank::today() const { return calendar::day_from_millis(m_clock()); }

}  // namespace sandbox::bank
