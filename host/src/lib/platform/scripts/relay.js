// Runs in the bridge's isolated script world of the top-level page only; page
// scripts and frames cannot reach this world or its message handler. It
// relays requests that the page's bootstrap dispatches on the document to the
// host, and the host's replies and events back to the page.
(() => {
  "use strict";
  if (location.href.slice(0, __BUILTIN_ORIGIN__.length + 1) !== __BUILTIN_ORIGIN__ + "/") return;
  const handler = window.webkit.messageHandlers.quenfold;
  const toPage = (type, detail) => document.dispatchEvent(new CustomEvent(type, { detail }));
  const reasonOf = (error) =>
    typeof error === "string" ? error : String((error && error.message) || error);

  // Large replies wait in the host; fetch them once by their token.
  const STASH_MARKER = "#stash:";
  const fetchStashed = async (marker) => {
    const token = marker.slice(STASH_MARKER.length);
    const response = await fetch("/.bridge/reply/" + token);
    if (!response.ok) throw new Error("the host's reply went missing");
    return response.text();
  };

  document.addEventListener("quenfold:request", (event) => {
    const text = event.detail;
    if (typeof text !== "string") return;
    const newline = text.indexOf("\n");
    const id = text.slice(0, newline);
    handler
      .postMessage(text.slice(newline + 1))
      .then((result) => (result.startsWith(STASH_MARKER) ? fetchStashed(result) : result))
      .then(
        (result) => toPage("quenfold:reply", id + "\n1" + result),
        (error) => toPage("quenfold:reply", id + "\n0" + reasonOf(error)),
      );
  });

  // Links that must open in the user's browser instead of this window.
  document.addEventListener(
    "click",
    (event) => {
      const anchor = event.target instanceof Element ? event.target.closest("a") : null;
      if (!anchor || anchor.getAttribute("target") !== "_blank") return;
      const href = anchor.href;
      if (!/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
      event.preventDefault();
      handler
        .postMessage(JSON.stringify({ op: "shell.open", args: { url: href } }))
        .catch((error) => console.error("[host] could not open link:", reasonOf(error)));
    },
    true,
  );

  globalThis.__quenfoldRelay = {
    deliver(text) {
      toPage("quenfold:event", text);
    },
  };
})();
