/*
 * Implements the HTTP handlers for registration, login, token refresh, logout and password-reset
 * requests, plus the bearer-token check that other handlers use. Each handler parses the request
 * body as a JSON object and delegates to the service's accounts, sessions or ledger. On success it
 * answers with token_response or a JSON message. Most failures are thrown as ApiError for the
 * router to turn into responses. Refresh returns its 401 answers instead, so a session revocation
 * made during rotation stays committed, and require_user maps each session-check problem to its
 * own 401 code.
 */
#include "auth_api.h"

#include "api_error.h"
#include "json_body.h"
#include "service.h"

namespace sandbox {

namespace {

// Builds the success body shared by register, login and refresh: both tokens, a fixed Bearer type
// and the lifetime that the session layer reported.
Response token_response(int status, const TokenPair& tokens) {
  return json_response(status, {{"token", tokens.access_token},
                                {"refresh_token", tokens.refresh_token},
                                {"token_type", "Bearer"},
                                {"expires_in", tokens.expires_in}});
}

// Returns rather than throws a 401 whose error/code body has the same shape as an ApiError body,
// so work done earlier in the request is not rolled back.
Response unauthorized(const char* message, const char* code) {
  return json_response(401, {{"error", message}, {"code", code}});
}

}  // namespace

Response handle_register(Service& service, const Request& request) {
  Json body = parse_json_object(request.body);
  // Missing members become empty strings, so judging an absent email or password is left to
  // register_user.
  auto email = optional_string(body, "email").value_or("");
  auto password = optional_string(body, "password").value_or("");
  auto confirmation = optional_string(body, "password_confirmation").value_or("");

  auto registration = service.accounts().register_user(email, password, confirmation);
  // register_user signals failure with an empty user. Its messages are joined with ", " (["a",
  // "b"] gives "a, b"), and the list is also sent under errors in the details.
  if (!registration.user) {
    std::string message;
    for (const auto& error : registration.errors) {
      message += (message.empty() ? "" : ", ") + error;
    }
    throw ApiError(422, message, "validation_failed", {{"errors", registration.errors}});
  }
  // The welcome credit happens only once a user exists; a throw here or from starting the session
  // rolls back the registration with it.
  service.ledger().credit(registration.user->id, service.config().starting_balance_cents,
                          "welcome");
  return token_response(201, service.sessions().start(registration.user->id));
}

Response handle_login(Service& service, const Request& request) {
  Json body = parse_json_object(request.body);
  auto email = optional_string(body, "email").value_or("");
  auto password = optional_string(body, "password").value_or("");
  // Blank fields get 400 invalid_request here instead of the 401 that a failed authenticate
  // produces.
  if (email.empty() || password.empty()) {
    throw ApiError(400, "Email and password are required", "invalid_request");
  }
  auto user = service.accounts().authenticate(email, password);
  // The same message covers an unknown email and a wrong password.
  if (!user) throw ApiError(401, "Invalid email or password", "invalid_credentials");
  return token_response(200, service.sessions().start(user->id));
}

Response handle_refresh(Service& service, const Request& request) {
  Json body = parse_json_object(request.body);
  std::string refresh_token = required_string(body, "refresh_token");
  // Answers are returned rather than thrown: revoking a session on reuse
  // must be committed along with the refusal.
  auto rotation = service.sessions().rotate(refresh_token);
  // Each rotation problem has its own code; the Reused answer tells the client that its session is
  // now revoked.
  switch (rotation.problem) {
    case Sessions::RefreshProblem::None:
      return token_response(200, *rotation.tokens);
    case Sessions::RefreshProblem::Unknown:
      return unauthorized("Invalid refresh token", "invalid_refresh_token");
    case Sessions::RefreshProblem::Expired:
      return unauthorized("Refresh token has expired", "refresh_token_expired");
    case Sessions::RefreshProblem::Revoked:
      return unauthorized("Session has been revoked", "session_revoked");
    case Sessions::RefreshProblem::Reused:
      return unauthorized("Refresh token was already used; the session has been revoked",
                          "refresh_token_reused");
  }
  // Reached only for a problem value outside the listed cases, which is answered like an unknown
  // token.
  return unauthorized("Invalid refresh token", "invalid_refresh_token");
}

Response handle_logout(Service& service, const Request& request) {
  Json body = parse_json_object(request.body);
  auto refresh_token = optional_string(body, "refresh_token");
  // Holding the refresh token is what entitles a client to end its session.
  // A valid access token of another user does not.
  auto access = service.sessions().check(request.header("authorization"));
  // owner stays empty unless the access token checks out, and is passed to revoke alongside the
  // refresh token.
  std::optional<std::int64_t> owner;
  if (access.problem == Sessions::AccessProblem::None) owner = access.user_id;
  // A missing or empty refresh token revokes nothing, yet the answer is still 200 Signed out.
  if (refresh_token && !refresh_token->empty()) service.sessions().revoke(*refresh_token, owner);
  return json_response(200, {{"message", "Signed out"}});
}

Response handle_forgot_password(Service& service, const Request& request) {
  Json body = parse_json_object(request.body);
  auto email = optional_string(body, "email").value_or("");
  // Blankness is judged on the normalized address, while the raw text is what gets passed to
  // record_password_reset.
  if (normalize_email(email).empty())
    throw ApiError(422, "Email can't be blank", "validation_failed");
  service.accounts().record_password_reset(email);
  // The same answer whether or not an account exists, so the response does not reveal which emails
  // are registered.
  return json_response(
      200,
      {{"message", "If an account exists for that email, a password reset link has been sent."}});
}

std::int64_t require_user(Service& service, const Request& request) {
  auto access = service.sessions().check(request.header("authorization"));
  // Each AccessProblem value maps to a distinct 401 code; the trailing throw covers any value
  // outside them.
  switch (access.problem) {
    case Sessions::AccessProblem::None:
      return access.user_id;
    case Sessions::AccessProblem::Missing:
      throw ApiError(401, "Authentication required", "unauthorized");
    case Sessions::AccessProblem::Invalid:
      throw ApiError(401, "Invalid access token", "invalid_token");
    case Sessions::AccessProblem::Expired:
      throw ApiError(401, "Access token has expired", "token_expired");
    case Sessions::AccessProblem::Revoked:
      throw ApiError(401, "Session has been revoked", "session_revoked");
  }
  throw ApiError(401, "Invalid access token", "invalid_token");
}

}  // namespace sandbox
