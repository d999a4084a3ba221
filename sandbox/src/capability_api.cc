/*
 * Serves the capability endpoints: a call runs a named capability, and a quote reports what that
 * call would cost. Both first resolve the user and the capability from the table, then check the
 * ledger balance against the capability's price. A call may also verify an Ed25519 signature over
 * its payload. It then runs the handler and only afterwards charges the ledger, so a handler that
 * throws leaves the balance untouched. Prices stay in millicents internally and are turned into
 * cents only for responses.
 */
#include "capability_api.h"

#include "api_error.h"
#include "auth_api.h"
#include "capabilities.h"
#include "crypto.h"
#include "json_body.h"
#include "money.h"
#include "query.h"
#include "service.h"

namespace sandbox {

namespace {

const Capability& capability_named(const std::string& name) {
  const Capability* capability = find_capability(name);
  if (capability == nullptr) {
    // Unknown names get a 404. The echoed name is cut to 64 characters plus an ellipsis, so a long
    // name cannot swell the error text.
    std::string shown = name.size() > 64 ? name.substr(0, 64) + "…" : name;
    throw ApiError(404, "Unknown capability: " + shown, "unknown_capability");
  }
  return *capability;
}

// The three cost members that call results and quotes share, each converted from millicents to
// cents.
Json price_members(const Price& price) {
  return {{"raw_cost_cents", cents_from_millicents(price.raw_millicents)},
          {"markup_cents", cents_from_millicents(price.markup_millicents)},
          {"total_charged_cents", cents_from_millicents(price.total_millicents())}};
}

// Throws 402, reporting both the balance and the required amount, when the total price exceeds the
// balance. A price equal to the balance passes. A zero price fails only when the balance is
// negative.
void require_balance(Service& service, std::int64_t user_id, const Price& price) {
  auto balance = service.ledger().balance_millicents(user_id);
  if (price.total_millicents() > balance) {
    throw ApiError(402, "Insufficient balance", "insufficient_balance",
                   {{"balance_cents", cents_from_millicents(balance)},
                    {"required_cents", cents_from_millicents(price.total_millicents())}});
  }
}

// A signed envelope carries {algorithm: "ed25519", public_key, value}: the
// Ed25519 signature, in standard base64, of "<capability>:<payload as
// compact JSON>". The payload's text is taken as it stands in the body, since
// a client serialises numbers its own way ("1e-7", where the JSON library
// would write "1e-07"); a signature over the library's compact form of the
// payload is accepted as well.
void verify_signature(const std::string& capability, std::string_view payload_text,
                      const Json& payload, const Json& signature) {
  // Each failed check throws at once, so the first bad member decides the error message.
  auto invalid = [](const std::string& message) {
    throw ApiError(400, message, "invalid_signature");
  };
  if (!signature.is_object()) invalid("signature must be an object");
  if (optional_string(signature, "algorithm").value_or("") != "ed25519") {
    invalid("signature.algorithm must be \"ed25519\"");
  }
  auto public_key = crypto::base64_decode(optional_string(signature, "public_key").value_or(""));
  // Ed25519 public keys are 32 bytes and signatures 64 bytes; text that does not decode, or
  // decodes to any other length, is refused.
  if (!public_key || public_key->size() != 32) {
    invalid("signature.public_key must be a base64 Ed25519 public key");
  }
  auto value = crypto::base64_decode(optional_string(signature, "value").value_or(""));
  if (!value || value->size() != 64) invalid("signature.value must be a base64 Ed25519 signature");

  std::string as_sent = capability + ":" + std::string(payload_text);
  // dump(-1) gives compact JSON, and the replace handler substitutes invalid UTF-8 instead of
  // throwing, so reserialising cannot fail here.
  std::string reserialised =
      capability + ":" + payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Accepts when either form verifies. The reserialised text is tried only when it differs from
  // the text as sent, because verifying the same message twice cannot change the answer.
  if (!crypto::ed25519_verify(*public_key, *value, as_sent) &&
      (reserialised == as_sent || !crypto::ed25519_verify(*public_key, *value, reserialised))) {
    throw ApiError(403, "Signature does not match the payload", "invalid_signature");
  }
}

}  // namespace

Response handle_capability(Service& service, const Request& request) {
  // The user is resolved before the body is parsed, so a request without a user fails before any
  // capability name is looked up.
  std::int64_t user_id = require_user(service, request);
  Json envelope = parse_json_object(request.body);
  std::string name = required_string(envelope, "capability");
  const Capability& capability = capability_named(name);

  Json payload = Json::object();
  // A missing or null payload means an empty object; any other non-object value is a 400.
  if (auto it = envelope.find("payload"); it != envelope.end() && !it->is_null()) {
    if (!it->is_object()) throw_bad_request("payload must be an object");
    payload = *it;
  }
  if (auto it = envelope.find("signature"); it != envelope.end() && !it->is_null()) {
    // Uses the payload's raw text from the body. When the member is absent or literally null, "{}"
    // is used, matching the empty object chosen above.
    auto text = raw_member(request.body, "payload");
    verify_signature(name, text && *text != "null" ? *text : std::string_view("{}"), payload, *it);
  }

  require_balance(service, user_id, capability.price);
  CapabilityCall call{service, user_id, payload};
  Json result = capability.handler(call);
  // The charge comes after the handler has returned, so a throwing handler costs nothing.
  // Zero-priced capabilities skip the ledger write entirely.
  if (capability.price.total_millicents() > 0) {
    service.ledger().charge(user_id, capability.name, capability.price);
  }
  // These status and price members overwrite any members of the same name in the handler's result.
  result["status"] = "success";
  result.update(price_members(capability.price));
  return json_response(200, result);
}

Response handle_quote(Service& service, const Request& request) {
  std::int64_t user_id = require_user(service, request);
  auto name = Query(request.query).get("capability");
  if (!name || name->empty()) throw_bad_request("capability is required");
  const Capability& capability = capability_named(*name);

  Json quote = {{"capability", capability.name}, {"provider", capability.price.provider}};
  quote.update(price_members(capability.price));
  // The balance is added to the quote before require_balance runs; an unaffordable capability
  // still ends in 402, so a successful quote means the call is affordable now.
  quote["balance_cents"] = cents_from_millicents(service.ledger().balance_millicents(user_id));
  require_balance(service, user_id, capability.price);
  return json_response(200, quote);
}

}  // namespace sandbox
