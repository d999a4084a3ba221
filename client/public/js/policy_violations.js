// Runs first in every built-in page, before any other script: writes each
// content-policy violation to the developer log and keeps the violations of
// the window's session in session storage, "tvn_policy_violations" (the last
// 50), where a diagnosis (and the end-to-end tests) can read them.
(() => {
  "use strict";
  const KEY = "tvn_policy_violations";
  document.addEventListener("securitypolicyviolation", (event) => {
    const record = {
      page: location.pathname,
      directive: event.effectiveDirective || event.violatedDirective,
      blocked: event.blockedURI,
      source: event.sourceFile,
      line: event.lineNumber,
    };
    console.error("[policy] blocked by the content policy:", JSON.stringify(record));
    try {
      const list = JSON.parse(sessionStorage.getItem(KEY) || "[]");
      list.push(record);
      sessionStorage.setItem(KEY, JSON.stringify(list.slice(-50)));
    } catch {
      // Without session storage the log record is all there is.
    }
  });
})();
