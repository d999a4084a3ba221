/*
 * Builds the service. It opens the state database, makes a token signer with a fresh random
 * secret, wires the account, session, ledger and bank stores to the shared database and clock,
 * then prepares the schema.
 */
#include "service.h"

#include <stdexcept>
#include <string>

#include "schema.h"

namespace sandbox {

namespace {

// The secret is new on every construction, so access tokens signed before a restart fail to verify
// even when a state file keeps their sessions.
TokenSigner make_signer() {
  crypto::initialize();
  return TokenSigner::with_random_secret();
}

}  // namespace

// Members initialise in their declaration order from the header, and later ones read m_config, so
// m_config must stay declared first.
Service::Service(ServiceConfig config)
    : m_config(std::move(config)),
      m_db(m_config.state_path),
      m_signer(make_signer()),
      m_accounts(m_db, m_config.password_cost, m_config.clock),
      m_sessions(m_db, m_signer, m_config.clock,
                 {m_config.access_ttl_seconds, m_config.refresh_ttl_seconds}),
      m_ledger(m_db, m_config.clock),
      m_bank(m_db, m_config.clock, m_config.bank_history) {
  if (m_config.publishable_key.empty()) {
    m_config.publishable_key = "pk_test_sandbox_" + crypto::hex_encode(crypto::random_bytes(12));
  }
  try {
    prepare_schema(m_db);
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("cannot use the state database: ") + error.what());
  }
}

}  // namespace sandbox
