/*
 * Turns an OFX or QFX bank statement into accounts and dated transactions, and into JSON.
 * read_ofx_statement_bytes checks the bytes and writes them to a scratch file for
 * read_ofx_statement. That function takes each transaction's posting day from the raw text, then
 * has libofx parse the file, or several slices of it, under one process-wide lock. libofx's
 * account, statement and transaction callbacks fill a shared ParseState, whose per-FITID day
 * queues are consumed in document order, and ofx_statement_json renders the result.
 */
#include "ofx_statement.h"

#include <libofx/libofx.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace quenfold {
namespace {

// Case changes byte by byte, so lengths and offsets in the lowered copy match the original text;
// tag_value and statement_pieces rely on that.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Text that is all white space trims to empty.
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// libofx reports through global switches and prints to stderr; the program
// reports its own errors, so they stay off.
void silence_libofx() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The chained assignment sets every listed switch to zero, once per process.
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg =
        ofx_DEBUG4_msg = ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg =
            ofx_ERROR_msg = ofx_show_position = 0;
  });
}

// libofx is not re-entrant (global switches, OpenSP state): one parse at a time.
std::mutex& parse_lock() {
  static std::mutex lock;
  return lock;
}

// An unknown account type gives an empty string, while an unknown transaction type below reads
// "OTHER".
const char* account_type_name(int type) {
  switch (type) {
    case OfxAccountData::OFX_CHECKING:
      return "checking";
    case OfxAccountData::OFX_SAVINGS:
      return "savings";
    case OfxAccountData::OFX_MONEYMRKT:
      return "moneymrkt";
    case OfxAccountData::OFX_CREDITLINE:
      return "creditline";
    case OfxAccountData::OFX_CMA:
      return "cma";
    case OfxAccountData::OFX_CREDITCARD:
      return "creditcard";
    case OfxAccountData::OFX_INVESTMENT:
      return "investment";
    case OfxAccountData::OFX_401K:
      return "401k";
  }
  return "";
}

const char* transaction_type_name(TransactionType type) {
  switch (type) {
    case OFX_CREDIT:
      return "CREDIT";
    case OFX_DEBIT:
      return "DEBIT";
    case OFX_INT:
      return "INT";
    case OFX_DIV:
      return "DIV";
    case OFX_FEE:
      return "FEE";
    case OFX_SRVCHG:
      return "SRVCHG";
    case OFX_DEP:
      return "DEP";
    case OFX_ATM:
      return "ATM";
    case OFX_POS:
      return "POS";
    case OFX_XFER:
      return "XFER";
    case OFX_CHECK:
      return "CHECK";
    case OFX_PAYMENT:
      return "PAYMENT";
    case OFX_CASH:
      return "CASH";
    case OFX_DIRECTDEP:
      return "DIRECTDEP";
    case OFX_DIRECTDEBIT:
      return "DIRECTDEBIT";
    case OFX_REPEATPMT:
      return "REPEATPMT";
    case OFX_OTHER:
      return "OTHER";
  }
  return "OTHER";
}

// The value of the first <TAG> between `from` and `to` in `lowered` (the
// document in lower case); read from `text` so its case is kept.
std::string tag_value(const std::string& text, const std::string& lowered, const std::string& tag,
                      size_t from, size_t to) {
  const std::string open = "<" + tag + ">";
  const size_t at = lowered.find(open, from);
  // A tag found only at or beyond `to` belongs to a later block and counts as absent.
  if (at == std::string::npos || at >= to) return {};
  const size_t start = at + open.size();
  // The value runs to the next '<' or line break, capped at `to`: "<FITID> T1 \n" gives "T1".
  size_t end = text.find_first_of("<\r\n", start);
  if (end == std::string::npos) end = text.size();
  return trim(std::string_view(text).substr(start, std::min(end, to) - start));
}

bool valid_day(const std::string& digits) {
  // Only the ranges are checked, so a 31st passes in every month.
  if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
  const int month = std::stoi(digits.substr(4, 2));
  const int day = std::stoi(digits.substr(6, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// libofx turns DTPOSTED into an instant, which loses the statement's own day
// for times near midnight in another zone. The day is taken from the text
// instead: each FITID's DTPOSTED values in document order.
std::map<std::string, std::deque<std::string>> posted_days_by_fitid(const std::string& text) {
  const std::string lowered = lower(text);
  std::map<std::string, std::deque<std::string>> days;
  size_t at = lowered.find("<stmttrn>");
  while (at != std::string::npos) {
    // A block ends at its closing tag or at the next <stmttrn>, whichever comes first, so a block
    // without a closing tag is still bounded.
    const size_t next = lowered.find("<stmttrn>", at + 1);
    const size_t close = lowered.find("</stmttrn>", at);
    const size_t end = std::min(next, close == std::string::npos ? lowered.size() : close);
    // The first eight characters of "YYYYMMDDhhmmss..." become "YYYY-MM-DD"; transactions without
    // a FITID queue under the empty string, and repeated FITIDs queue in order.
    const std::string posted = tag_value(text, lowered, "dtposted", at, end).substr(0, 8);
    const std::string fitid = tag_value(text, lowered, "fitid", at, end);
    if (valid_day(posted)) {
      days[fitid].push_back(posted.substr(0, 4) + "-" + posted.substr(4, 2) + "-" +
                            posted.substr(6, 2));
    }
    at = next;
  }
  return days;
}

std::string local_day(time_t instant) {
  std::tm parts{};
  // Used only as a fallback: the instant is shown in the local time zone.
  localtime_r(&instant, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

// Shared by all callbacks of one parse and across every piece of a split file, so an account
// repeated in each piece merges by id.
struct ParseState {
  OfxStatement statement;
  // Account id to position in statement.accounts, which keeps accounts in first-seen order.
  std::map<std::string, size_t> account_index;
  std::map<std::string, std::deque<std::string>> days;
  // Count of transactions dropped for lack of any date.
  size_t undated = 0;

  OfxAccount& account(const std::string& key) {
    // A new id appends an account; the returned reference is invalidated by the next call that
    // adds one.
    auto [it, added] = account_index.emplace(key, statement.accounts.size());
    if (added) statement.accounts.push_back(OfxAccount{.key = key});
    return statement.accounts[it->second];
  }
};

int on_account(const OfxAccountData data, void* user) {
  auto& state = *static_cast<ParseState*>(user);
  // Records without an account id are ignored; repeated records overwrite the same fields.
  if (!data.account_id_valid) return 0;
  OfxAccount& account = state.account(data.account_id);
  if (data.bank_id_valid) account.bank_id = trim(data.bank_id);
  if (data.account_number_valid) account.account_number = trim(data.account_number);
  if (data.account_type_valid) account.type = account_type_name(data.account_type);
  if (data.currency_valid) account.currency = trim(data.currency);
  return 0;
}

int on_statement(const OfxStatementData data, void* user) {
  auto& state = *static_cast<ParseState*>(user);
  if (!data.account_id_valid) return 0;
  OfxAccount& account = state.account(data.account_id);
  if (data.ledger_balance_valid) account.ledger_balance = data.ledger_balance;
  if (data.available_balance_valid) account.available_balance = data.available_balance;
  // The account record's currency wins over the statement's.
  if (account.currency.empty() && data.currency_valid) account.currency = trim(data.currency);
  return 0;
}

int on_transaction(const OfxTransactionData data, void* user) {
  auto& state = *static_cast<ParseState*>(user);
  // Investment trades (buys, sells) carry no bank amount of their own.
  if (!data.amount_valid || !data.account_id_valid) return 0;
  OfxTransaction row;
  row.account_key = data.account_id;
  // Creates the account entry even when no account record named it.
  state.account(row.account_key);
  if (data.fi_id_valid) row.fitid = trim(data.fi_id);
  row.amount = data.amount;
  if (data.name_valid) row.name = trim(data.name);
  if (data.memo_valid) row.memo = trim(data.memo);
  if (data.transactiontype_valid) row.type = transaction_type_name(data.transactiontype);
  if (data.check_number_valid) row.check_number = trim(data.check_number);

  // The day taken from the text comes first, one queued day per transaction with that FITID;
  // libofx's instant is used only when none is left.
  auto found = state.days.find(row.fitid);
  if (found != state.days.end() && !found->second.empty()) {
    row.date = found->second.front();
    found->second.pop_front();
  } else if (data.date_posted_valid) {
    row.date = local_day(data.date_posted);
  } else {
    ++state.undated;
    return 0;
  }
  state.statement.transactions.push_back(std::move(row));
  return 0;
}

int parse_with_libofx(const fs::path& file, ParseState& state) {
  // A fresh context per call; the callbacks receive `state` as their user pointer, and the file
  // type is fixed to OFX.
  LibofxContextPtr context = libofx_get_new_context();
  ofx_set_account_cb(context, on_account, &state);
  ofx_set_statement_cb(context, on_statement, &state);
  ofx_set_transaction_cb(context, on_transaction, &state);
  const int status = libofx_proc_file(context, file.c_str(), OFX);
  libofx_free_context(context);
  return status;
}

// libofx's time grows with the square of a statement's transactions (ten
// thousand take seconds). A file with one transaction list and many
// transactions is therefore read as several files, each the original with a
// slice of the list; the account and its balances repeat in each.
constexpr size_t kTransactionsPerPiece = 500;

std::vector<std::string> statement_pieces(const std::string& text) {
  const std::string lowered = lower(text);
  const size_t list = lowered.find("<banktranlist>");
  const size_t list_end = lowered.find("</banktranlist>");
  // Splitting needs exactly one <banktranlist> with its close after it; anything else parses the
  // file whole.
  if (list == std::string::npos || list_end == std::string::npos || list_end < list ||
      lowered.find("<banktranlist>", list + 1) != std::string::npos) {
    return {};
  }
  std::vector<size_t> starts;
  for (size_t at = lowered.find("<stmttrn>", list); at != std::string::npos && at < list_end;
       at = lowered.find("<stmttrn>", at + 1)) {
    starts.push_back(at);
  }
  // Up to 500 transactions parse as one file.
  if (starts.size() <= kTransactionsPerPiece) return {};
  // head runs to the first transaction and tail from </banktranlist> on, so each piece is a
  // complete statement; 1200 transactions give pieces of 500, 500 and 200.
  const std::string head = text.substr(0, starts.front());
  const std::string tail = text.substr(list_end);
  std::vector<std::string> pieces;
  for (size_t first = 0; first < starts.size(); first += kTransactionsPerPiece) {
    const size_t from = starts[first];
    const size_t next = first + kTransactionsPerPiece;
    const size_t to = next < starts.size() ? starts[next] : list_end;
    pieces.push_back(head + text.substr(from, to - from) + tail);
  }
  return pieces;
}

Result<fs::path> write_scratch_file(std::string_view bytes, const fs::path& scratch_dir) {
  std::error_code ec;
  fs::create_directories(scratch_dir, ec);
  std::string name = (scratch_dir / "statement-XXXXXX").string();
  // mkstemp replaces the six X characters with a unique suffix and creates the file.
  const int fd = mkstemp(name.data());
  if (fd < 0) return error("cannot make a scratch file for the statement");
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(fd);
  // A short write removes the partial file instead of handing it to the parser.
  if (written != bytes.size()) {
    fs::remove(name, ec);
    return error("cannot write a scratch file for the statement");
  }
  return fs::path(name);
}

}  // namespace

bool looks_like_ofx(std::string_view head) {
  // Only the first 64 KiB are searched, case-insensitively.
  const std::string lowered = lower(head.substr(0, 64 * 1024));
  return lowered.find("ofxheader") != std::string::npos ||
         lowered.find("<ofx>") != std::string::npos || lowered.find("<ofx ") != std::string::npos;
}

Result<OfxStatement> read_ofx_statement(const fs::path& file) {
  auto text = read_statement_file(file);
  if (!text) return text.error();
  if (!looks_like_ofx(*text)) return error("this is not an OFX or QFX statement");

  ParseState state;
  // Days come from the whole text before splitting and pieces parse in document order, so the
  // FITID queues are consumed in the same order the transactions arrive.
  state.days = posted_days_by_fitid(*text);
  const std::vector<std::string> pieces = statement_pieces(*text);
  int status = 0;
  {
    // The lock spans every piece, so another statement cannot interleave with a split one.
    std::lock_guard guard(parse_lock());
    silence_libofx();
    if (pieces.empty()) {
      status = parse_with_libofx(file, state);
    } else {
      for (const std::string& piece : pieces) {
        auto scratch = write_scratch_file(piece, fs::temp_directory_path());
        // Returning here releases the lock through the guard, and whatever earlier pieces added is
        // discarded with the state.
        if (!scratch) return scratch.error();
        // OR-ing keeps any non-zero status from any piece.
        status |= parse_with_libofx(*scratch, state);
        std::error_code ec;
        fs::remove(*scratch, ec);
      }
    }
  }
  // Nothing read at all is called damaged when libofx reported a failure, and not a statement
  // otherwise.
  if (state.statement.accounts.empty() && state.statement.transactions.empty()) {
    return error(status != 0 ? "the OFX statement could not be read (it may be damaged)"
                             : "the file holds no bank or card statement");
  }
  // Accounts with no transactions and nothing undated still succeed.
  if (state.statement.transactions.empty() && state.undated > 0) {
    return error("no transaction of the statement has a date");
  }
  return std::move(state.statement);
}

Result<OfxStatement> read_ofx_statement_bytes(std::string_view bytes, const fs::path& scratch_dir) {
  if (bytes.empty()) return error("the file is empty");
  // The limit is reported in whole MB by integer division.
  if (bytes.size() > kMaxStatementBytes) {
    return error("the file is larger than " + std::to_string(kMaxStatementBytes / (1024 * 1024)) +
                 " MB; a statement is much smaller, so this is probably not one");
  }
  // Checked before anything is written to disk; read_ofx_statement checks again on the file.
  if (!looks_like_ofx(bytes)) return error("this is not an OFX or QFX statement");
  auto scratch = write_scratch_file(bytes, scratch_dir);
  if (!scratch) return scratch.error();
  Result<OfxStatement> statement = read_ofx_statement(*scratch);
  std::error_code ec;
  // The scratch file is removed whatever the parse returned.
  fs::remove(*scratch, ec);
  return statement;
}

std::string ofx_statement_json(const OfxStatement& statement) {
  using nlohmann::json;
  // A missing balance becomes JSON null.
  auto optional_number = [](const std::optional<double>& v) { return v ? json(*v) : json(); };
  json accounts = json::array();
  for (const OfxAccount& a : statement.accounts) {
    accounts.push_back({{"key", a.key},
                        {"bank_id", a.bank_id},
                        {"account_number", a.account_number},
                        {"type", a.type},
                        {"currency", a.currency},
                        {"ledger_balance", optional_number(a.ledger_balance)},
                        {"available_balance", optional_number(a.available_balance)}});
  }
  json transactions = json::array();
  for (const OfxTransaction& t : statement.transactions) {
    transactions.push_back({{"account_key", t.account_key},
                            {"fitid", t.fitid},
                            {"date", t.date},
                            {"amount", t.amount},
                            {"name", t.name},
                            {"memo", t.memo},
                            {"type", t.type},
                            {"check_number", t.check_number}});
  }
  json out = {{"accounts", std::move(accounts)}, {"transactions", std::move(transactions)}};
  // Compact output; the replace handler turns invalid UTF-8 in names or memos into U+FFFD instead
  // of throwing.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace quenfold
