/*
 * Serves the signed-in user's usage log and usage summary from the ledger. The log handler
 * authenticates first, then turns the query parameters into a ledger filter. It answers 400 for a
 * bad start_date or page.
 */
#include "usage_api.h"

#include <charconv>

#include "api_error.h"
#include "auth_api.h"
#include "calendar.h"
#include "query.h"
#include "service.h"

namespace sandbox {

namespace {

constexpr std::int64_t kMaxPage = 1'000'000;

// A filter given with an empty value filters nothing.
std::optional<std::string> filter(const Query& query, std::string_view name) {
  auto value = query.get(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// An absent or empty page means page 1; "0", "2.5", or anything above kMaxPage is refused.
std::int64_t page_number(const Query& query) {
  auto text = filter(query, "page");
  if (!text) return 1;
  std::int64_t page = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), page);
  if (error != std::errc() || end != text->data() + text->size() || page < 1 || page > kMaxPage) {
    throw_bad_request("page must be a whole number from 1");
  }
  return page;
}

}  // namespace

Response handle_usage_log(Service& service, const Request& request) {
  // Authentication comes first, so a request without a valid token gets its 401 before any
  // parameter is checked.
  std::int64_t user_id = require_user(service, request);
  Query query(request.query);
  Ledger::UsageFilter usage_filter;
  usage_filter.capability = filter(query, "capability");
  usage_filter.provider = filter(query, "provider");
  usage_filter.status = filter(query, "status");
  // A start_date that is present but is not a YYYY-MM-DD date is refused rather than ignored.
  if (auto start = filter(query, "start_date")) {
    usage_filter.since_day = calendar::parse_date(*start);
    if (!usage_filter.since_day) throw_bad_request("start_date must be a date (YYYY-MM-DD)");
  }
  usage_filter.page = page_number(query);
  return json_response(200, service.ledger().usage_log(user_id, usage_filter));
}

Response handle_usage_summary(Service& service, const Request& request) {
  std::int64_t user_id = require_user(service, request);
  return json_response(200, service.ledger().summary(user_id));
}

}  // namespace sandbox
