/*
 * Serves the HTTP handlers of the bank-connection widget: three fixed texts, three JSON steps the
 * overlay calls, and the consent page and form of the redirecting test bank. Every JSON step first
 * looks up the link token through the service's link sessions and answers 200 with a kind of
 * session, success, oauth or error. A plain bank succeeds at select. The redirecting bank starts a
 * sign-in; the consent form records a decision for its state id and redirects to the link token's
 * redirect_uri, and resume then uses the sign-in once.
 */
#include "link_widget_api.h"

#include <string>

#include "bank/generator.h"
#include "bank/institutions.h"
#include "bank/prng.h"
#include "json_body.h"
#include "link_widget_assets.h"
#include "query.h"
#include "service.h"

namespace sandbox {

namespace {

using bank::Institution;
using bank::LinkSessions;

// A test bank that is always down, so the error path can be seen.
constexpr std::string_view kBrokenBankId = "ins_sandbox_broken";
constexpr std::string_view kBrokenBankName = "Broken Bank";
// The bank that signs in through a redirect to its own site.
constexpr std::string_view kRedirectingBankId = "ins_sandbox_meridian";

// Every text response is marked no-store, so the browser fetches it anew each time.
Response text_response(int status, std::string_view content_type, std::string body) {
  Response response;
  response.status = status;
  response.body = std::move(body);
  response.set_header("Content-Type", std::string(content_type));
  response.set_header("Cache-Control", "no-store");
  return response;
}

// Escapes the five characters that matter in HTML text and in double- or single-quoted attributes,
// so "A&B" becomes "A&amp;B".
std::string escape_html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// type and code are meant for the app and message for developers. shown is what the overlay
// displays as display_message.
Json widget_error(std::string type, std::string code, std::string message, std::string shown) {
  return {{"kind", "error"},
          {"error",
           {{"error_type", std::move(type)},
            {"error_code", std::move(code)},
            {"error_message", std::move(message)},
            {"display_message", std::move(shown)}}}};
}

Json invalid_link_token() {
  return widget_error("INVALID_INPUT", "INVALID_LINK_TOKEN",
                      "link token not issued by this sandbox or expired",
                      "This link token was not issued by the sandbox, or it has expired.");
}

// The member as text; a body that is not a JSON object counts as empty.
std::string member(const Request& request, const char* name) {
  // A body that fails to parse is rejected by the is_object check below. A missing member, or one
  // that is not a string, also yields the empty string.
  Json body = Json::parse(request.body, nullptr, false);
  if (!body.is_object()) return {};
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Issues the public token first, then seeds the account-id generator from its text, so the ids in
// the metadata come from that token.
Json success(Service& service, const LinkSessions::LinkToken& link, const Institution& bank) {
  std::string public_token = service.link_sessions().issue_public_token(link, bank);
  bank::Generator generator(bank::seed_from_text(public_token), bank);
  Json accounts = Json::array();
  for (const auto& account : bank.accounts) {
    accounts.push_back({{"id", generator.account_id(account.role)},
                        {"name", account.name},
                        {"mask", account.mask},
                        {"type", account.type},
                        {"subtype", account.subtype}});
  }
  return {{"kind", "success"},
          {"public_token", public_token},
          {"metadata",
           {{"institution", {{"name", bank.name}, {"institution_id", bank.id}}},
            {"accounts", std::move(accounts)}}}};
}

}  // namespace

// The three asset handlers ignore both arguments and serve the same embedded text every time.
Response handle_link_script(Service&, const Request&) {
  return text_response(200, "text/javascript; charset=utf-8",
                       std::string(link_widget::kInitializeScript));
}

Response handle_link_overlay_page(Service&, const Request&) {
  return text_response(200, "text/html; charset=utf-8", std::string(link_widget::kOverlayPage));
}

Response handle_link_overlay_script(Service&, const Request&) {
  return text_response(200, "text/javascript; charset=utf-8",
                       std::string(link_widget::kOverlayScript));
}

// The broken bank is appended after the real institutions, so it is always last in the list.
Response handle_link_widget_session(Service& service, const Request& request) {
  if (!service.link_sessions().find(member(request, "link_token"))) {
    return json_response(200, invalid_link_token());
  }
  Json list = Json::array();
  for (const auto& bank : bank::institutions()) {
    list.push_back({{"institution_id", bank.id}, {"name", bank.name}});
  }
  list.push_back({{"institution_id", kBrokenBankId}, {"name", kBrokenBankName}});
  return json_response(200, {{"kind", "session"}, {"institutions", std::move(list)}});
}

// The checks run in order: link token, broken bank, known institution, redirecting bank. Only the
// redirecting bank needs the token's redirect_uri, because its consent step ends by redirecting
// there.
Response handle_link_select(Service& service, const Request& request) {
  auto link = service.link_sessions().find(member(request, "link_token"));
  if (!link) return json_response(200, invalid_link_token());
  std::string id = member(request, "institution_id");
  if (id == kBrokenBankId) {
    return json_response(
        200, widget_error("INSTITUTION_ERROR", "INSTITUTION_DOWN",
                          "this institution is not currently responding to this request",
                          "Broken Bank is not responding right now. Please try again later."));
  }
  const Institution* bank = bank::find_institution_by_id(id);
  if (bank == nullptr) {
    return json_response(
        200, widget_error("INVALID_INPUT", "INVALID_INSTITUTION", "unknown institution_id",
                          "That bank is not available."));
  }
  if (bank->id != kRedirectingBankId) return json_response(200, success(service, *link, *bank));
  if (link->redirect_uri.empty()) {
    return json_response(
        200, widget_error("INVALID_INPUT", "MISSING_REDIRECT_URI",
                          "the link token has no redirect_uri; OAuth institutions need one",
                          std::string(bank->name) + " cannot be connected from here."));
  }
  // The returned state id names the pending sign-in, and consent_path leads to the consent page
  // for it.
  std::string state = service.link_sessions().start_sign_in(*link, *bank);
  return json_response(200,
                       {{"kind", "oauth"},
                        {"oauth_state_id", state},
                        {"consent_path", "/link/oauth/consent?oauth_state_id=" + state},
                        {"institution", {{"name", bank->name}, {"institution_id", bank->id}}}});
}

// The sign-in must belong to this same link token, compared by token hash, so one token cannot
// resume another token's sign-in.
Response handle_link_resume(Service& service, const Request& request) {
  auto link = service.link_sessions().find(member(request, "link_token"));
  if (!link) return json_response(200, invalid_link_token());
  auto sign_in = service.link_sessions().find_sign_in(member(request, "oauth_state_id"));
  if (!sign_in || sign_in->link_token_hash != link->token_hash || sign_in->institution == nullptr) {
    return json_response(200, widget_error("INVALID_INPUT", "INVALID_OAUTH_STATE_ID",
                                           "oauth_state_id does not belong to this link token",
                                           "This bank sign-in could not be found."));
  }
  const Institution& bank = *sign_in->institution;
  // A sign-in can be resumed only after a decision is recorded and before it is finished.
  if (sign_in->finished || sign_in->decision.empty()) {
    return json_response(
        200, widget_error("OAUTH_ERROR", "OAUTH_STATE_NOT_READY",
                          sign_in->finished ? "this sign-in has already been used"
                                            : "the sign-in at the bank was not finished",
                          "The sign-in at " + std::string(bank.name) + " did not finish."));
  }
  // Finished before the decision is checked, so a denied sign-in is used up too and cannot be
  // resumed again.
  service.link_sessions().finish(sign_in->id);
  if (sign_in->decision != "allow") {
    return json_response(
        200, widget_error("OAUTH_ERROR", "OAUTH_CONSENT_DENIED", "the user denied access",
                          "Access to " + std::string(bank.name) + " was denied."));
  }
  return json_response(200, success(service, *link, bank));
}

// The page is shown only for a sign-in still waiting for a decision. Finished or already decided
// sign-ins get the same 404 as unknown ids.
Response handle_consent_page(Service& service, const Request& request) {
  auto id = Query(request.query).get("oauth_state_id").value_or("");
  auto sign_in = service.link_sessions().find_sign_in(id);
  if (!sign_in || sign_in->institution == nullptr || sign_in->finished ||
      !sign_in->decision.empty()) {
    return text_response(404, "text/html; charset=utf-8",
                         "<!doctype html><title>Sign-in not found</title>"
                         "<p>This sign-in is unknown or already finished.</p>\n");
  }
  // Both the bank name and the state id are put into HTML, so both are escaped.
  std::string bank = escape_html(sign_in->institution->name);
  std::string page = "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     bank + " — Sign in</title></head><body><main><h1>" + bank +
                     "</h1><p>An app is asking to read your account balances and transactions "
                     "at " +
                     bank +
                     ".</p><form method=\"post\" action=\"/link/oauth/consent\">"
                     "<input type=\"hidden\" name=\"oauth_state_id\" value=\"" +
                     escape_html(sign_in->id) +
                     "\"><button type=\"submit\" name=\"decision\" value=\"allow\">Allow</button> "
                     "<button type=\"submit\" name=\"decision\" value=\"deny\">Deny</button>"
                     "</form></main></body></html>\n";
  return text_response(200, "text/html; charset=utf-8", std::move(page));
}

// The form body is read with the query-string parser. Every failure gives the same 404 page
// without saying which check failed: an unknown id, no redirect_uri, a decision other than allow
// or deny, or decide returning false.
Response handle_consent_decision(Service& service, const Request& request) {
  Query form(request.body);
  auto id = form.get("oauth_state_id").value_or("");
  auto decision = form.get("decision").value_or("");
  auto sign_in = service.link_sessions().find_sign_in(id);
  std::string redirect = sign_in ? service.link_sessions().redirect_uri_of(*sign_in) : "";
  if (!sign_in || redirect.empty() || (decision != "allow" && decision != "deny") ||
      !service.link_sessions().decide(id, decision)) {
    return text_response(404, "text/html; charset=utf-8",
                         "<!doctype html><title>Sign-in not found</title>"
                         "<p>This sign-in is unknown or already finished.</p>\n");
  }
  // Back to the address the link token was made for, as a bank's OAuth
  // redirect does; the page resumes the widget from there.
  std::string separator = redirect.find('?') == std::string::npos ? "?" : "&";
  // 303 makes the browser follow with GET. A redirect that already has a query gets "&", otherwise
  // "?", so "cb?x=1" becomes "cb?x=1&oauth_state_id=ID".
  Response response = text_response(303, "text/plain; charset=utf-8", "");
  response.set_header("Location", redirect + separator + "oauth_state_id=" + sign_in->id);
  return response;
}

}  // namespace sandbox
