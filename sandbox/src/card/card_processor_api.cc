/*
 * Answers the card pages and the two calls those pages make. Page and script files come from a
 * fixed path table built into the program, and HTML pages carry a restrictive content security
 * policy. Confirm and authenticate both go through payment_of before reading any card detail: card
 * payments must be configured, the publishable key must match and the client secret must name a
 * payment. Confirm validates the entered card and moves the payment to succeeded, requires_action
 * or back to requires_payment_method. Authenticate then settles a requires_action payment using
 * the card held at confirm. Neither call credits the user's balance.
 */
#include "card/card_processor_api.h"

#include <array>
#include <utility>
#include <variant>

#include "card/card_payments.h"
#include "card/card_web_files.h"
#include "card/test_cards.h"
#include "json_body.h"
#include "service.h"

namespace sandbox::card {

namespace {

// Maps request paths to built-in file names. A path not listed here gets the JSON 404 below, so
// each new file needs an entry.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kWebFiles{{
    {"/v3/", "script.js"},
    {"/v3/card-field.html", "card_field.html"},
    {"/v3/card-field.js", "card_field.js"},
    {"/v3/challenge.html", "challenge.html"},
    {"/v3/challenge.js", "challenge.js"},
}};

// The pages load their scripts from this origin only and talk to it alone.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; connect-src 'self'; style-src 'unsafe-inline'";

// Returned word for word as the message when the cardholder fails authentication.
constexpr const char* kAuthenticationFailed =
    "We are unable to authenticate your payment method. Please choose a different payment "
    "method and try again.";

Response processor_error(int status, std::string_view type, std::string_view code,
                         std::string_view message) {
  // Errors use the processor's shape, nested under "error" with type, code and message.
  return json_response(status, {{"error", {{"type", type}, {"code", code}, {"message", message}}}});
}

Response intent_response(const PaymentIntent& intent, std::string_view status) {
  return json_response(
      200, {{"payment_intent",
             {{"id", intent.id}, {"status", status}, {"amount", intent.amount_cents}}}});
}

// A missing or non-string member reads as an empty string, so later checks see it as blank instead
// of failing on its type.
std::string text_member(const Json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The payment a call names by its client secret, once the publishable key
// holds; otherwise the refusal to send.
std::variant<PaymentIntent, Response> payment_of(Service& service, const Json& body) {
  if (!service.config().card_payments) {
    return processor_error(404, "invalid_request_error", "payments_not_configured",
                           "Card payments are not configured on this server.");
  }
  // The key is checked before the secret lookup, so a wrong key gets 401 without revealing whether
  // the secret exists.
  if (text_member(body, "publishable_key") != service.config().publishable_key) {
    return processor_error(401, "invalid_request_error", "invalid_api_key",
                           "Invalid API key provided.");
  }
  // CardPayments holds only the database reference and a clock, so each call builds its own.
  CardPayments payments(service.db(), service.config().clock);
  auto intent = payments.intent_by_secret(text_member(body, "client_secret"));
  if (!intent) {
    return processor_error(404, "invalid_request_error", "resource_missing", "No such payment.");
  }
  return *intent;
}

}  // namespace

Response handle_web_file(Service&, const Request& request) {
  for (const auto& [path, name] : kWebFiles) {
    if (path != request.path) continue;
    Response response;
    response.body = std::string(card_web_file(name));
    // Only HTML pages get the content security policy; the other entries are served as JavaScript.
    bool page = name.ends_with(".html");
    response.set_header("Content-Type",
                        page ? "text/html; charset=utf-8" : "text/javascript; charset=utf-8");
    response.set_header("Cache-Control", "no-store");
    if (page) response.set_header("Content-Security-Policy", kPagePolicy);
    return response;
  }
  return json_response(404, {{"error", "Not found"}, {"code", "not_found"}});
}

Response handle_confirm(Service& service, const Request& request) {
  Json body = parse_json_object(request.body);
  auto found = payment_of(service, body);
  if (auto* refusal = std::get_if<Response>(&found)) return *refusal;
  const PaymentIntent& intent = std::get<PaymentIntent>(found);
  // Only a succeeded payment is refused here. A payment in requires_action can be confirmed again
  // with another card.
  if (intent.status == "succeeded") {
    return processor_error(400, "invalid_request_error", "payment_intent_unexpected_state",
                           "This payment has already succeeded.");
  }

  // A missing or non-object card counts as empty, so check_card answers incomplete_number.
  Json card = body.contains("card") && body["card"].is_object() ? body["card"] : Json::object();
  auto checked = check_card({text_member(card, "number"), text_member(card, "expiry"),
                             text_member(card, "cvc"), text_member(card, "postal_code")},
                            service.now_millis());
  if (auto* refused = std::get_if<RefusedCard>(&checked)) {
    return processor_error(400, "validation_error", refused->code, refused->message);
  }
  const AcceptedCard& accepted = std::get<AcceptedCard>(checked);

  CardPayments payments(service.db(), service.config().clock);
  switch (accepted.behaviour) {
    case CardBehaviour::Declined:
      // A decline returns the payment to requires_payment_method so that another card can be
      // tried.
      payments.set_status(intent.id, "requires_payment_method");
      return processor_error(402, "card_error", "card_declined", "Your card was declined.");
    case CardBehaviour::NeedsAuthentication:
      // The card details are held on the payment so that authenticate can save the same card
      // later.
      payments.hold_card(intent.id, accepted.details);
      payments.set_status(intent.id, "requires_action");
      return intent_response(intent, "requires_action");
    case CardBehaviour::Succeeds:
      break;
  }
  payments.set_status(intent.id, "succeeded");
  // Cards that succeed without a challenge are saved as not needing authentication. A user's first
  // saved card becomes the default.
  payments.save_card(intent.user_id, accepted.details, false);
  return intent_response(intent, "succeeded");
}

Response handle_authenticate(Service& service, const Request& request) {
  Json body = parse_json_object(request.body);
  auto found = payment_of(service, body);
  if (auto* refusal = std::get_if<Response>(&found)) return *refusal;
  const PaymentIntent& intent = std::get<PaymentIntent>(found);
  CardPayments payments(service.db(), service.config().clock);
  auto card = payments.held_card(intent.id);
  // Needs both the status and a held card. A payment that succeeded directly has no held card and
  // is refused.
  if (intent.status != "requires_action" || !card) {
    return processor_error(400, "invalid_request_error", "payment_intent_unexpected_state",
                           "This payment is not waiting for authentication.");
  }

  std::string outcome = text_member(body, "outcome");
  if (outcome == "complete") {
    payments.set_status(intent.id, "succeeded");
    // On completion the held card is saved and marked as needing authentication.
    payments.save_card(intent.user_id, *card, true);
    return intent_response(intent, "succeeded");
  }
  if (outcome == "fail") {
    payments.set_status(intent.id, "requires_payment_method");
    return processor_error(402, "card_error", "payment_intent_authentication_failure",
                           kAuthenticationFailed);
  }
  // Any other outcome, including a missing one, leaves the payment waiting in requires_action.
  return processor_error(400, "invalid_request_error", "parameter_invalid",
                         "outcome must be \"complete\" or \"fail\".");
}

}  // namespace sandbox::card
