#pragma once

#include "capabilities.h"

// The bank capabilities: link a connection, then read its accounts and
// transactions. Every call but link_session names a connection of the
// caller by its `external_id`.
namespace sandbox::bank {

// {products?, redirect_uri?} -> {link_token, expiration}
Json link_session(CapabilityCall& call);
// {public_token, institution_name?, item_type?} -> {external_id, institution_id, institution_name}
Json exchange_token(CapabilityCall& call);
// {external_id} -> {external_id, institution_name, accounts}
Json get_accounts(CapabilityCall& call);
// {external_id, cursor?, count?} -> {added, modified, removed, next_cursor, has_more}
Json sync_transactions(CapabilityCall& call);
// {external_id, start_date, end_date, offset?, count?}
//   -> {transactions, total_transactions, has_more, next_offset}
Json get_transactions(CapabilityCall& call);

}  // namespace sandbox::bank
