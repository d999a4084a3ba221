// Reading a bank or card statement file in OFX 1.x (SGML), OFX 2.x (XML) or
// QFX form through libofx. A pure function of the file: no GTK, no database.
//
//   auto statement = read_ofx_statement("/home/u/Downloads/checking.qfx");
//   if (!statement) show(statement.error().message);
//   std::string json = ofx_statement_json(*statement);
//
// Amounts are kept as the file states them (positive = money into the
// account); the client turns them into the program's own sign. Dates are the
// statement's own calendar day, YYYY-MM-DD, whatever time zone it names.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "statement_files.h"

namespace quenfold {

struct OfxAccount {
  std::string key;             // libofx's account id: bank id + branch + account id
  std::string bank_id;         // BANKID, empty for cards
  std::string account_number;  // ACCTID
  std::string type;  // "checking", "savings", "moneymrkt", "creditline", "cma", "creditcard", ...
  std::string currency;
  std::optional<double> ledger_balance;
  std::optional<double> available_balance;
};

struct OfxTransaction {
  std::string account_key;  // OfxAccount::key
  std::string fitid;        // empty when the file gives none
  std::string date;         // YYYY-MM-DD
  double amount = 0;        // as in the file: negative = money out
  std::string name;
  std::string memo;
  std::string type;  // TRNTYPE as written in OFX: "DEBIT", "CHECK", ...
  std::string check_number;
};

struct OfxStatement {
  std::vector<OfxAccount> accounts;          // in the order the file gives them
  std::vector<OfxTransaction> transactions;  // in file order
};

// Parses the file. Errors name what is wrong in words a user can act on:
// not a statement, too large, unreadable, no transactions or accounts.
Result<OfxStatement> read_ofx_statement(const std::filesystem::path& file);

// The same for bytes a page read itself (a file dropped on it or chosen
// through its own file field): libofx reads files only, so the bytes pass
// through a private file in `scratch_dir` that is removed again.
Result<OfxStatement> read_ofx_statement_bytes(std::string_view bytes,
                                              const std::filesystem::path& scratch_dir);

// {"accounts":[{"key","bank_id","account_number","type","currency",
//   "ledger_balance","available_balance"}],
//  "transactions":[{"account_key","fitid","date","amount","name","memo",
//   "type","check_number"}]}
std::string ofx_statement_json(const OfxStatement& statement);

// True when the leading bytes look like an OFX document of either version.
bool looks_like_ofx(std::string_view head);

}  // namespace quenfold
