// The authentication challenge's frame: "Complete" passes the payment,
// "Fail" refuses it. The framing page hears the processor's answer.
(function () {
  "use strict";
  var SOURCE = "sandbox-card";
  var request = {};
  try {
    request = JSON.parse(decodeURIComponent(location.hash.slice(1))) || {};
  } catch (error) {
    request = {};
  }
  var buttons = document.querySelectorAll("button");
  var errorLine = document.querySelector(".error");

  function answer(outcome) {
    buttons.forEach(function (button) {
      button.disabled = true;
    });
    fetch("/v3/authenticate", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        publishable_key: request.key,
        client_secret: request.clientSecret,
        outcome: outcome,
      }),
    })
      .then(function (response) {
        return response.json();
      })
      .catch(function () {
        return {
          error: {
            type: "api_connection_error",
            message: "The card processor could not be reached.",
          },
        };
      })
      .then(function (result) {
        if (result && result.error) errorLine.textContent = result.error.message || "";
        window.parent.postMessage(
          { source: SOURCE, type: "challenge-result", result: result },
          "*",
        );
      });
  }

  document.getElementById("complete").addEventListener("click", function () {
    answer("complete");
  });
  document.getElementById("fail").addEventListener("click", function () {
    answer("fail");
  });
})();
