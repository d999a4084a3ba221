#pragma once

#include "http_types.h"

namespace sandbox {
class Service;
}

// The card processor stand-in, on the sandbox's own origin: its script at
// "/v3/" (the path of the real one), the card-field and authentication pages
// that script frames, and the two calls those pages make. Card details reach
// only these pages and these calls, never the program's own pages.
//
// Calls answer {"payment_intent": {id, status, amount}} or, when refused,
// {"error": {type, code, message}} with the processor's own texts.
namespace sandbox::card {

// GET /v3/, /v3/card-field.html, /v3/card-field.js, /v3/challenge.html, /v3/challenge.js
Response handle_web_file(Service& service, const Request& request);

// POST /v3/confirm {publishable_key, client_secret, card: {number, expiry, cvc, postal_code}}
Response handle_confirm(Service& service, const Request& request);

// POST /v3/authenticate {publishable_key, client_secret, outcome: "complete" | "fail"}
Response handle_authenticate(Service& service, const Request& request);

}  // namespace sandbox::card
