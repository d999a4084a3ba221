/*
 * Implements the bank capabilities on top of Bank and the link sessions. Each function validates
 * its JSON payload, using throw_bad_request for malformed input, then calls the service and shapes
 * a JSON result. link_session issues a link token, and exchange_token checks a public token and
 * turns it into a connection. The reading capabilities first resolve the caller's connection by
 * external_id through connection(), which gives 404 for a connection that is not theirs, and they
 * share page_size for their limits.
 */
#include "bank/bank_capabilities.h"

#include "api_error.h"
#include "calendar.h"
#include "crypto.h"
#include "http_types.h"
#include "json_body.h"
#include "service.h"

namespace sandbox::bank {

namespace {

constexpr std::int64_t kDefaultPageSize = 100;
constexpr std::int64_t kMaxPageSize = 500;
constexpr std::size_t kMaxTokenLength = 512;

// count defaults to 100 and must lie within 1 to 500, so both 0 and 501 are refused.
std::int64_t page_size(const Json& payload) {
  auto count = optional_integer(payload, "count").value_or(kDefaultPageSize);
  if (count < 1 || count > kMaxPageSize) throw_bad_request("count must be between 1 and 500");
  return count;
}

std::int64_t date_member(const Json& payload, const char* name) {
  // required_string handles a missing member; text that parse_date cannot read is refused here.
  auto day = calendar::parse_date(required_string(payload, name));
  if (!day) throw_bad_request(std::string(name) + " must be a date (YYYY-MM-DD)");
  return *day;
}

// Accepts only http or https addresses, with the scheme matched case-insensitively, up to 2048
// characters. The address may not contain spaces, control characters, DEL, double quotes or angle
// brackets.
bool is_redirect_address(const std::string& uri) {
  std::string lower = to_lower(uri);
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) return false;
  if (uri.size() > 2048) return false;
  for (unsigned char c : uri) {
    if (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>') return false;
  }
  return true;
}

BankItem connection(CapabilityCall& call) {
  return call.service.bank().find(call.user_id, required_string(call.payload, "external_id"));
}

}  // namespace

Json link_session(CapabilityCall& call) {
  auto products = call.payload.find("products");
  // products is only validated and never passed on. Absent or null is allowed; otherwise it must
  // be a non-empty array of strings.
  if (products != call.payload.end() && !products->is_null()) {
    bool valid = products->is_array() && !products->empty();
    for (const auto& product : *products) valid = valid && product.is_string();
    if (!valid) throw_bad_request("products must be a non-empty list of product names");
  }
  auto redirect_uri = optional_string(call.payload, "redirect_uri");
  // An empty redirect_uri skips the address check and is handed to issue as given.
  if (redirect_uri && !redirect_uri->empty() && !is_redirect_address(*redirect_uri)) {
    throw_bad_request("redirect_uri must be an http:// or https:// address");
  }
  auto link = call.service.link_sessions().issue(call.user_id, redirect_uri);
  return {{"link_token", link.token}, {"expiration", calendar::format_timestamp(link.expires_at)}};
}

Json exchange_token(CapabilityCall& call) {
  std::string public_token = required_string(call.payload, "public_token");
  // rfind at position 0 tests for the public- prefix; the length cap bounds the text that gets
  // hashed and used as a seed.
  if (public_token.rfind("public-", 0) != 0 || public_token.size() > kMaxTokenLength) {
    throw ApiError(400, "public_token is not a public token from the link widget",
                   "invalid_public_token");
  }
  auto institution_name = optional_string(call.payload, "institution_name");
  optional_string(call.payload, "item_type");
  // A token the link widget handed out belongs to the user it was made for
  // and names its bank; other "public-" texts pick a bank from their text.
  const Institution* picked = nullptr;
  // A token that is not among the issued ones is still accepted; only a token issued to another
  // user is refused.
  if (auto issued = call.service.link_sessions().find_public_token(public_token)) {
    if (issued->user_id != call.user_id) {
      throw ApiError(400, "public_token was issued to another user", "invalid_public_token");
    }
    picked = issued->institution;
  }
  // picked takes effect only when institution_name names no known bank.
  BankItem item = call.service.bank().link(call.user_id, public_token, institution_name, picked);
  return {{"external_id", item.external_id},
          {"institution_id", item.institution->id},
          {"institution_name", item.institution_name}};
}

Json get_accounts(CapabilityCall& call) {
  BankItem item = connection(call);
  return {{"external_id", item.external_id},
          {"institution_name", item.institution_name},
          {"accounts", call.service.bank().accounts(item)}};
}

Json sync_transactions(CapabilityCall& call) {
  BankItem item = connection(call);
  auto cursor = optional_string(call.payload, "cursor");
  auto page = call.service.bank().sync(item, cursor, page_size(call.payload));
  return {{"added", std::move(page.added)},
          {"modified", std::move(page.modified)},
          {"removed", std::move(page.removed)},
          {"next_cursor", page.next_cursor},
          {"has_more", page.has_more}};
}

Json get_transactions(CapabilityCall& call) {
  BankItem item = connection(call);
  std::int64_t start = date_member(call.payload, "start_date");
  std::int64_t end = date_member(call.payload, "end_date");
  // Both bounds are inclusive, so equal dates ask for a single day.
  if (start > end) throw_bad_request("start_date must not be after end_date");
  std::int64_t offset = optional_integer(call.payload, "offset").value_or(0);
  // Offset has no upper bound; an offset beyond the total yields an empty page with has_more
  // false.
  if (offset < 0) throw_bad_request("offset must not be negative");
  auto page = call.service.bank().transactions(item, start, end, offset, page_size(call.payload));
  return {{"transactions", std::move(page.transactions)},
          {"total_transactions", page.total},
          {"has_more", page.has_more},
          {"next_offset", page.next_offset}};
}

}  // namespace sandbox::bank
