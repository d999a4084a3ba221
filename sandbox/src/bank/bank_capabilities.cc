#include "bank/bank_capabilities.h"

#include "api_error.h"
#include "calendar.h"
#include "crypto.h"
#include "json_body.h"
#include "service.h"

namespace sandbox::bank {

namespace {

constexpr std::int64_t kDefaultPageSize = 100;
constexpr std::int64_t kMaxPageSize = 500;
constexpr std::int64_t kLinkTokenLifetimeMillis = 4 * 3600 * 1000;
constexpr std::size_t kMaxTokenLength = 512;

std::int64_t page_size(const Json& payload) {
  auto count = optional_integer(payload, "count").value_or(kDefaultPageSize);
  if (count < 1 || count > kMaxPageSize) throw_bad_request("count must be between 1 and 500");
  return count;
}

std::int64_t date_member(const Json& payload, const char* name) {
  auto day = calendar::parse_date(required_string(payload, name));
  if (!day) throw_bad_request(std::string(name) + " must be a date (YYYY-MM-DD)");
  return *day;
}

BankItem connection(CapabilityCall& call) {
  return call.service.bank().find(call.user_id, required_string(call.payload, "external_id"));
}

}  // namespace

Json link_session(CapabilityCall& call) {
  auto products = call.payload.find("products");
  if (products != call.payload.end() && !products->is_null()) {
    bool valid = products->is_array() && !products->empty();
    for (const auto& product : *products) valid = valid && product.is_string();
    if (!valid) throw_bad_request("products must be a non-empty list of product names");
  }
  optional_string(call.payload, "redirect_uri");
  return {{"link_token", "link-sandbox-" + crypto::hex_encode(crypto::random_bytes(16))},
          {"expiration",
           calendar::format_timestamp(call.service.now_millis() + kLinkTokenLifetimeMillis)}};
}

Json exchange_token(CapabilityCall& call) {
  std::string public_token = required_string(call.payload, "public_token");
  if (public_token.rfind("public-", 0) != 0 || public_token.size() > kMaxTokenLength) {
    throw ApiError(400, "public_token is not a public token from the link widget",
                   "invalid_public_token");
  }
  auto institution_name = optional_string(call.payload, "institution_name");
  optional_string(call.payload, "item_type");
  BankItem item = call.service.bank().link(call.user_id, public_token, institution_name);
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
  if (start > end) throw_bad_request("start_date must not be after end_date");
  std::int64_t offset = optional_integer(call.payload, "offset").value_or(0);
  if (offset < 0) throw_bad_request("offset must not be negative");
  auto page = call.service.bank().transactions(item, start, end, offset, page_size(call.payload));
  return {{"transactions", std::move(page.transactions)},
          {"total_transactions", page.total},
          {"has_more", page.has_more},
          {"next_offset", page.next_offset}};
}

}  // namespace sandbox::bank
