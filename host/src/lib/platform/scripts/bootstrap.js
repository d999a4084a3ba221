// Runs in the top-level page of the built-in client before its own scripts.
// Defines window.__quenfoldHost, the host bridge: its presence tells the
// client that it runs on the desktop. Requests travel as document events to
// the isolated relay, which alone can reach the host.
(() => {
  "use strict";
  if (window.__quenfoldHost) return;
  let nextId = 1;
  const pending = new Map();
  const listeners = new Map(); // event name -> Map(listener id -> handler)

  document.addEventListener("quenfold:reply", (event) => {
    const text = event.detail;
    if (typeof text !== "string") return;
    const newline = text.indexOf("\n");
    const id = Number(text.slice(0, newline));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const body = text.slice(newline + 2);
    if (text[newline + 1] === "1") {
      try {
        call.resolve(JSON.parse(body));
      } catch (error) {
        call.reject(new Error(call.op + ": unreadable reply from the host"));
      }
    } else {
      call.reject(new Error(body));
    }
  });

  document.addEventListener("quenfold:event", (event) => {
    if (typeof event.detail !== "string") return;
    let message;
    try {
      message = JSON.parse(event.detail);
    } catch {
      return;
    }
    const handlers = listeners.get(message.event);
    if (!handlers) return;
    for (const [id, handler] of [...handlers]) {
      try {
        handler({ event: message.event, id, payload: message.payload });
      } catch (error) {
        console.error("[host] event handler failed:", error);
      }
    }
  });

  // The host reads requests as UTF-8, which has no spelling for a lone
  // surrogate: such a text (a bank's, say) goes across with U+FFFD in its
  // place, as any UTF-8 encoder writes it, instead of failing the request.
  const wellFormed = (key, value) => (typeof value === "string" ? value.toWellFormed() : value);

  function invoke(op, args = {}) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject, op });
      const text = id + "\n" + JSON.stringify({ op, args }, wellFormed);
      document.dispatchEvent(new CustomEvent("quenfold:request", { detail: text }));
    });
  }

  let nextListener = 1;
  function addListener(event, handler) {
    const id = nextListener++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return id;
  }
  function removeListener(event, id) {
    const handlers = listeners.get(event);
    if (!handlers) return;
    handlers.delete(id);
    if (handlers.size === 0) listeners.delete(event);
  }

  Object.defineProperty(window, "__quenfoldHost", {
    value: Object.freeze({
      windowLabel: __WINDOW_LABEL__,
      invoke,
      addListener,
      removeListener,
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
