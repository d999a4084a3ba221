/*
 * Holds the widget's three served texts as raw string literals: the script an app page loads, the
 * overlay page, and the overlay's script. The page script's create() returns a handler whose
 * open() adds one full-window iframe of the overlay and passes the token, the page's origin and
 * any oauth_state_id found in receivedRedirectUri in its query. The overlay script calls the
 * session, select or resume endpoint and posts each outcome to its parent. The page script accepts
 * only messages from that frame and from its own origin, and hands them to the config's onSuccess,
 * onExit or onEvent. After success, exit or destroy the handler's open() does nothing again.
 */
#include "link_widget_assets.h"

namespace sandbox::link_widget {

// window.Plaid.create(config) -> handler with open(), exit(), destroy().
// The overlay talks back with postMessage; only messages from the overlay's
// own frame and this script's origin count.
const std::string_view kInitializeScript = R"js((function () {
  "use strict";
  var script = document.currentScript;
  var ORIGIN = new URL(script && script.src ? script.src : location.href).origin;
  var OVERLAY = "/link/v2/stable/overlay.html";
  var frames = 0;

  function create(config) {
    config = config || {};
    var frame = null;
    var finished = false;

    function call(name, args) {
      if (typeof config[name] === "function") config[name].apply(null, args);
    }
    function close() {
      finished = true;
      window.removeEventListener("message", onMessage);
      if (frame && frame.parentNode) frame.parentNode.removeChild(frame);
      frame = null;
    }
    function onMessage(event) {
      if (!frame || event.source !== frame.contentWindow || event.origin !== ORIGIN) return;
      var message = event.data || {};
      if (message.type === "success") {
        close();
        call("onSuccess", [message.public_token, message.metadata || {}]);
      } else if (message.type === "exit") {
        close();
        call("onExit", [message.error || null, message.metadata || {}]);
      } else if (message.type === "event") {
        call("onEvent", [message.name, message.metadata || {}]);
      } else if (message.type === "oauth") {
        // Inside an app's own window the app takes the sign-in elsewhere;
        // in a browser the tab goes to the bank's consent page.
        if (typeof config.onEvent === "function") {
          call("onEvent", ["OPEN_OAUTH", { institution_name: message.institution_name }]);
        } else {
          window.location.assign(ORIGIN + message.consent_path);
        }
      }
    }

    return {
      open: function () {
        if (frame || finished) return;
        var params = new URLSearchParams();
        params.set("token", String(config.token || ""));
        params.set("origin", window.location.origin);
        if (config.receivedRedirectUri) {
          try {
            var state = new URL(config.receivedRedirectUri).searchParams.get("oauth_state_id");
            if (state) params.set("oauth_state_id", state);
          } catch (error) {
            // Not a URL: the flow starts from the bank list.
          }
        }
        frame = document.createElement("iframe");
        frames += 1;
        frame.id = "plaid-link-iframe-" + frames;
        frame.title = "Connect a bank";
        frame.src = ORIGIN + OVERLAY + "?" + params.toString();
        frame.setAttribute(
          "style",
          "position:fixed;top:0;left:0;width:100%;height:100%;border:0;z-index:2147483647;",
        );
        window.addEventListener("message", onMessage);
        document.body.appendChild(frame);
        call("onEvent", ["OPEN", {}]);
      },
      exit: function () {
        if (finished || !frame) return;
        close();
        call("onExit", [null, { status: "exited" }]);
      },
      destroy: close,
    };
  }

  window.Plaid = { create: create, version: "sandbox" };
})();
)js";

// The overlay script finds #message, #banks and #exit by id, so those ids must stay. It is loaded
// at the end of the body, so those elements exist when it runs.
const std::string_view kOverlayPage = R"html(<!doctype html>
<html lang="en">
  <head>
    <meta charset="utf-8" />
    <title>Connect a bank</title>
    <style>
      html, body { margin: 0; height: 100%; font-family: sans-serif; }
      body { display: flex; align-items: center; justify-content: center; background: rgba(0, 0, 0, 0.45); }
      main { width: 340px; max-width: 92vw; background: #fff; border-radius: 12px; padding: 20px; }
      h1 { font-size: 18px; margin: 0 0 12px; }
      #message { font-size: 14px; color: #333; min-height: 1em; }
      #banks button { display: block; width: 100%; margin: 6px 0; padding: 10px; font-size: 15px; text-align: left; }
      #exit { margin-top: 12px; padding: 6px 12px; }
    </style>
  </head>
  <body>
    <main>
      <h1>Select your bank</h1>
      <p id="message">Loading…</p>
      <div id="banks"></div>
      <button id="exit" type="button">Exit</button>
    </main>
    <script src="/link/v2/stable/overlay.js"></script>
  </body>
</html>
)html";

const std::string_view kOverlayScript = R"js((function () {
  "use strict";
  var params = new URLSearchParams(location.search);
  var token = params.get("token") || "";
  var parentOrigin = params.get("origin") || "";
  var target = /^[a-z][a-z0-9+.-]*:\/\/[^\/]+$/i.test(parentOrigin) ? parentOrigin : "*";
  var stateId = params.get("oauth_state_id");
  var message = document.getElementById("message");
  var banks = document.getElementById("banks");
  var settled = false;

  function send(data) {
    window.parent.postMessage(data, target);
  }
  function show(text) {
    message.textContent = text;
  }
  function settle(outcome) {
    if (settled) return;
    if (outcome.kind === "oauth") {
      show("Continue at " + outcome.institution.name + " to sign in.");
      send({
        type: "oauth",
        consent_path: outcome.consent_path,
        institution_name: outcome.institution.name,
      });
      return;
    }
    settled = true;
    banks.textContent = "";
    if (outcome.kind === "success") {
      show("Connected.");
      send({ type: "success", public_token: outcome.public_token, metadata: outcome.metadata });
    } else {
      show(outcome.error ? outcome.error.display_message : "");
      send({ type: "exit", error: outcome.error || null, metadata: outcome.metadata || {} });
    }
  }
  function unreachable(error) {
    settle({
      kind: "error",
      error: {
        error_type: "API_ERROR",
        error_code: "INTERNAL_SERVER_ERROR",
        error_message: String(error && error.message ? error.message : error),
        display_message: "The bank connection service could not be reached.",
      },
    });
  }
  function post(path, body) {
    return fetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    }).then(function (response) {
      return response.json();
    });
  }
  function choose(id) {
    show("Connecting…");
    post("/link/v2/stable/select", { link_token: token, institution_id: id }).then(settle, unreachable);
  }

  document.getElementById("exit").addEventListener("click", function () {
    settle({ kind: "exit", error: null, metadata: { status: "exited" } });
  });

  if (stateId) {
    show("Finishing sign-in…");
    post("/link/v2/stable/resume", { link_token: token, oauth_state_id: stateId }).then(
      settle,
      unreachable,
    );
    return;
  }
  post("/link/v2/stable/session", { link_token: token }).then(function (session) {
    if (session.kind !== "session") return settle(session);
    show("");
    session.institutions.forEach(function (institution) {
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = institution.name;
      button.addEventListener("click", function () {
        choose(institution.institution_id);
      });
      banks.appendChild(button);
    });
  }, unreachable);
})();
)js";

}  // namespace sandbox::link_widget
