// Card processor stand-in: the script a page loads from "/v3/". It offers
// the calls a page makes of the real one (Stripe(key), elements(),
// create("card", options), mount(selector), confirmCardPayment(secret, data))
// and keeps card details out of the page: the card field is a frame of this
// script's own origin, which sends the details to the sandbox itself, and an
// authentication challenge is another such frame.
(function () {
  "use strict";
  var script = document.currentScript;
  var ORIGIN = new URL(script ? script.src : location.href).origin;
  var SOURCE = "sandbox-card";
  var fields = 0;

  function frameMessages(frame, handle) {
    function listener(event) {
      if (event.origin !== ORIGIN || event.source !== frame.contentWindow) return;
      var data = event.data;
      if (!data || data.source !== SOURCE) return;
      handle(data);
    }
    window.addEventListener("message", listener);
    return function stop() {
      window.removeEventListener("message", listener);
    };
  }

  function CardField(key, options) {
    this.key = key;
    this.style = (options && options.style) || {};
    this.id = "card-field-" + ++fields;
    this.frame = null;
    this.pending = {};
    this.requests = 0;
    var self = this;
    this.ready = new Promise(function (resolve) {
      self.markReady = resolve;
    });
  }

  CardField.prototype.mount = function (target) {
    var host = typeof target === "string" ? document.querySelector(target) : target;
    if (!host) throw new Error("The card field has no element to mount on: " + target);
    if (this.frame) throw new Error("The card field is mounted already.");
    var frame = document.createElement("iframe");
    frame.src = ORIGIN + "/v3/card-field.html#" + encodeURIComponent(JSON.stringify(this.style));
    frame.title = "Secure card payment input frame";
    frame.setAttribute("allowtransparency", "true");
    frame.setAttribute("scrolling", "no");
    frame.style.border = "0";
    frame.style.width = "100%";
    frame.style.height = "96px";
    frame.style.display = "block";
    var self = this;
    frameMessages(frame, function (data) {
      if (data.type === "ready") self.markReady();
      if (data.type === "result" && self.pending[data.request]) {
        self.pending[data.request](data.result);
        delete self.pending[data.request];
      }
    });
    host.replaceChildren(frame);
    this.frame = frame;
  };

  // Asks the frame to send the card details with the payment; resolves to
  // the processor's answer.
  CardField.prototype.confirm = function (clientSecret) {
    var self = this;
    if (!this.frame)
      return Promise.resolve({ error: { message: "The card field is not mounted." } });
    return this.ready.then(function () {
      return new Promise(function (resolve) {
        var request = ++self.requests;
        self.pending[request] = resolve;
        self.frame.contentWindow.postMessage(
          {
            source: SOURCE,
            type: "confirm",
            request: request,
            clientSecret: clientSecret,
            key: self.key,
          },
          ORIGIN,
        );
      });
    });
  };

  // The cardholder's authentication, in a dialog framed from this origin.
  function challenge(key, clientSecret) {
    return new Promise(function (resolve) {
      var layer = document.createElement("div");
      layer.style.position = "fixed";
      layer.style.inset = "0";
      layer.style.zIndex = "2147483647";
      layer.style.background = "rgba(0,0,0,0.5)";
      layer.style.display = "flex";
      layer.style.alignItems = "center";
      layer.style.justifyContent = "center";
      var frame = document.createElement("iframe");
      frame.src =
        ORIGIN +
        "/v3/challenge.html#" +
        encodeURIComponent(JSON.stringify({ key: key, clientSecret: clientSecret }));
      frame.title = "Payment authentication";
      frame.style.border = "0";
      frame.style.width = "360px";
      frame.style.height = "240px";
      frame.style.background = "#fff";
      layer.appendChild(frame);
      var stop = frameMessages(frame, function (data) {
        if (data.type !== "challenge-result") return;
        stop();
        layer.remove();
        resolve(data.result);
      });
      document.body.appendChild(layer);
    });
  }

  function outcome(result) {
    if (result && result.payment_intent) {
      return {
        paymentIntent: { id: result.payment_intent.id, status: result.payment_intent.status },
      };
    }
    var error = (result && result.error) || {};
    if (typeof error === "string") error = { message: error };
    return {
      error: {
        type: error.type || "api_error",
        code: error.code || "processing_error",
        message: error.message || "The payment could not be processed.",
      },
    };
  }

  function Processor(key) {
    if (!(this instanceof Processor)) return new Processor(key);
    if (typeof key !== "string" || key === "") throw new Error("A publishable key is required.");
    this.key = key;
  }

  Processor.prototype.elements = function () {
    var key = this.key;
    return {
      create: function (type, options) {
        if (type !== "card") throw new Error("Only the card field is offered: " + type);
        return new CardField(key, options);
      },
    };
  };

  Processor.prototype.confirmCardPayment = function (clientSecret, data) {
    var card = data && data.payment_method && data.payment_method.card;
    if (!(card instanceof CardField)) {
      return Promise.resolve(outcome({ error: { message: "A mounted card field is required." } }));
    }
    var key = this.key;
    return card.confirm(clientSecret).then(function (result) {
      var intent = result && result.payment_intent;
      if (intent && intent.status === "requires_action")
        return challenge(key, clientSecret).then(outcome);
      return outcome(result);
    });
  };

  window.Stripe = Processor;
})();
