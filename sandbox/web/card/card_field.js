// The card field's frame: the four inputs the card details are typed into.
// The details go from here to the sandbox's /v3/confirm only; the page that
// framed this gets back the payment's id and status, or the refusal.
(function () {
  "use strict";
  var SOURCE = "sandbox-card";
  var form = document.querySelector("form");
  var inputs = {
    number: form.elements.cardnumber,
    expiry: form.elements["exp-date"],
    cvc: form.elements.cvc,
    postal: form.elements.postal,
  };
  var message = document.querySelector(".message");

  var style = {};
  try {
    style = JSON.parse(decodeURIComponent(location.hash.slice(1))) || {};
  } catch (error) {
    style = {};
  }
  var base = style.base || {};
  var invalidColour = (style.invalid && style.invalid.color) || "#dc2626";
  Object.keys(inputs).forEach(function (name) {
    var input = inputs[name];
    if (base.fontFamily) input.style.fontFamily = base.fontFamily;
    if (base.fontSize) input.style.fontSize = base.fontSize;
    if (base.color) input.style.color = base.color;
    input.addEventListener("input", function () {
      input.style.color = base.color || "";
      message.textContent = "";
    });
  });
  message.style.color = invalidColour;
  if (base.fontFamily) message.style.fontFamily = base.fontFamily;

  // "MM/YY" as the cardholder types: the slash comes by itself.
  inputs.expiry.addEventListener("input", function (event) {
    if (event.inputType && event.inputType.indexOf("delete") === 0) return;
    var digits = inputs.expiry.value.replace(/\D/g, "").slice(0, 4);
    inputs.expiry.value = digits.length > 2 ? digits.slice(0, 2) + "/" + digits.slice(2) : digits;
  });

  var FIELD_OF_CODE = {
    incomplete_number: "number",
    invalid_number: "number",
    incomplete_expiry: "expiry",
    invalid_expiry_month: "expiry",
    invalid_expiry_year: "expiry",
    invalid_expiry_year_past: "expiry",
    incomplete_cvc: "cvc",
    incomplete_zip: "postal",
  };

  function showRefusal(error) {
    message.textContent = (error && error.message) || "";
    var field = error && inputs[FIELD_OF_CODE[error.code]];
    if (field) field.style.color = invalidColour;
  }

  function confirm(request) {
    return fetch("/v3/confirm", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        publishable_key: request.key,
        client_secret: request.clientSecret,
        card: {
          number: inputs.number.value,
          expiry: inputs.expiry.value,
          cvc: inputs.cvc.value,
          postal_code: inputs.postal.value,
        },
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
      });
  }

  window.addEventListener("message", function (event) {
    if (event.source !== window.parent) return;
    var data = event.data;
    if (!data || data.source !== SOURCE || data.type !== "confirm") return;
    confirm(data).then(function (result) {
      if (result && result.error) showRefusal(result.error);
      // The answer holds no card details, only the payment's id and status
      // or the refusal, so any framing page may hear it.
      event.source.postMessage(
        { source: SOURCE, type: "result", request: data.request, result: result },
        "*",
      );
    });
  });

  form.addEventListener("submit", function (event) {
    event.preventDefault();
  });
  window.parent.postMessage({ source: SOURCE, type: "ready" }, "*");
})();
