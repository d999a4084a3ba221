/*
 * Holds the SQLite table layout of the service state and brings a database up to it.
 * prepare_schema reads the stored user_version and refuses a file stamped with a number above
 * kSchemaVersion. It then switches on foreign key checks, runs the table script, and stamps the
 * file with the current version. The script uses CREATE ... IF NOT EXISTS throughout, so running
 * it on a file that already has the tables leaves their rows in place.
 */
#include "schema.h"

#include <stdexcept>

namespace sandbox {

namespace {

// Stored in the file's user_version. A build whose number is lower than the one in a file refuses
// that file.
constexpr int kSchemaVersion = 1;

// Times are milliseconds since the Unix epoch; money is held in thousandths
// of a cent so that fractional-cent prices add up exactly. Secrets (password
// and refresh tokens) are stored only as hashes.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  balance_millicents INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at INTEGER NOT NULL,
  revoked_at INTEGER,
  revoked_reason TEXT
);
CREATE TABLE IF NOT EXISTS refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES sessions(id),
  issued_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used_at INTEGER
);
CREATE TABLE IF NOT EXISTS password_reset_requests (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL,
  user_id INTEGER REFERENCES users(id),
  requested_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS credits (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  amount_cents INTEGER NOT NULL,
  source TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS usage_records (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  capability TEXT NOT NULL,
  provider TEXT NOT NULL,
  raw_millicents INTEGER NOT NULL,
  markup_millicents INTEGER NOT NULL,
  total_millicents INTEGER NOT NULL,
  status TEXT NOT NULL,
  invoked_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS usage_records_by_user ON usage_records (user_id, invoked_at);
CREATE TABLE IF NOT EXISTS payment_intents (
  id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  amount_cents INTEGER NOT NULL,
  client_secret_hash TEXT NOT NULL UNIQUE,
  status TEXT NOT NULL,
  card_brand TEXT,
  card_last4 TEXT,
  card_exp_month INTEGER,
  card_exp_year INTEGER,
  credited_at INTEGER,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS payment_methods (
  id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  brand TEXT NOT NULL,
  last4 TEXT NOT NULL,
  exp_month INTEGER NOT NULL,
  exp_year INTEGER NOT NULL,
  needs_authentication INTEGER NOT NULL DEFAULT 0,
  is_default INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS bank_items (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  external_id TEXT NOT NULL UNIQUE,
  institution_id TEXT NOT NULL,
  institution_name TEXT NOT NULL,
  seed INTEGER NOT NULL,
  released_days INTEGER NOT NULL DEFAULT 0,
  next_serial INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS exchanged_public_tokens (
  token_hash TEXT PRIMARY KEY,
  item_id INTEGER NOT NULL REFERENCES bank_items(id),
  exchanged_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS bank_events (
  item_id INTEGER NOT NULL REFERENCES bank_items(id),
  seq INTEGER NOT NULL,
  kind TEXT NOT NULL,
  transaction_id TEXT NOT NULL,
  data TEXT,
  PRIMARY KEY (item_id, seq)
);
CREATE TABLE IF NOT EXISTS bank_transactions (
  item_id INTEGER NOT NULL REFERENCES bank_items(id),
  transaction_id TEXT NOT NULL,
  added_seq INTEGER NOT NULL,
  date TEXT NOT NULL,
  data TEXT NOT NULL,
  PRIMARY KEY (item_id, transaction_id)
);
)sql";

}  // namespace

void prepare_schema(Database& db) {
  auto version_query = db.prepare("PRAGMA user_version");
  version_query.step();
  auto version = version_query.integer(0);
  if (version > kSchemaVersion) {
    // Service wraps this message with its own "cannot use the state database" prefix.
    throw std::runtime_error("the state file was written by a newer sandbox proxy");
  }
  // SQLite leaves foreign key enforcement off for each connection unless it is asked, so the
  // REFERENCES clauses hold only once this runs on the open connection.
  db.exec("PRAGMA foreign_keys = ON");
  db.exec(kSchema);
  // Stamped only after the script succeeds, since a throw from exec skips this line.
  db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
}

}  // namespace sandbox
