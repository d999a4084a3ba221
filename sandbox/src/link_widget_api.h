#pragma once

#include "http_types.h"

// The link widget stand-in, served at the real widget's paths so that a
// development build loads it from the sandbox it talks to:
//
//   GET  /link/v2/stable/link-initialize.js  the script (window.Plaid.create)
//   GET  /link/v2/stable/overlay.html|.js    the overlay, drawn in an iframe
//   POST /link/v2/stable/session             {link_token} -> the bank list
//   POST /link/v2/stable/select              {link_token, institution_id} -> outcome
//   POST /link/v2/stable/resume              {link_token, oauth_state_id} -> outcome
//   GET  /link/oauth/consent?oauth_state_id= the bank's consent page
//   POST /link/oauth/consent                 form: oauth_state_id, decision
//
// The JSON endpoints answer 200 with {kind: "session" | "success" | "oauth" |
// "error", ...}; an error carries the widget's error object (error_type,
// error_code, error_message, display_message). The link token, issued by
// link_session, is what authorises every step.
namespace sandbox {

class Service;

Response handle_link_script(Service& service, const Request& request);
Response handle_link_overlay_page(Service& service, const Request& request);
Response handle_link_overlay_script(Service& service, const Request& request);
Response handle_link_widget_session(Service& service, const Request& request);
Response handle_link_select(Service& service, const Request& request);
Response handle_link_resume(Service& service, const Request& request);
Response handle_consent_page(Service& service, const Request& request);
Response handle_consent_decision(Service& service, const Request& request);

}  // namespace sandbox
