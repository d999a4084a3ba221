// The sign-in page: sign in, register, or ask for a password reset, then
// keep the session and enter the program.
import { hasHostBridge } from "./host_bridge.js";
import { userRecordOf } from "./jwt_claims.js";
import { createAuth } from "./tollvane-client/src/auth.js";
import { readErrorBody } from "./tollvane-client/src/errors.js";

const BUSY_LABEL = "Please wait…";
const ACTIVE_TAB = ["bg-black", "text-yellow-400"];
const INACTIVE_TAB = ["bg-white", "text-black"];

const $ = (id) => document.getElementById(id);

function adoptDeployedBaseUrl() {
  const deployed = document.querySelector('meta[name="tvn-proxy-base-url"]')?.content ?? "";
  if (deployed !== "" && !deployed.startsWith("__")) {
    localStorage.setItem("tvn_base_url", deployed);
  }
}

function showTab(name) {
  for (const tab of document.querySelectorAll("[data-tab]")) {
    const active = tab.dataset.tab === name;
    tab.classList.remove(...(active ? INACTIVE_TAB : ACTIVE_TAB));
    tab.classList.add(...(active ? ACTIVE_TAB : INACTIVE_TAB));
    tab.setAttribute("aria-selected", String(active));
  }
  for (const panel of document.querySelectorAll("[data-panel]")) {
    panel.classList.toggle("hidden", panel.dataset.panel !== name);
  }
}

function showMessage(box, message) {
  box.textContent = message;
  box.classList.toggle("hidden", !message);
}

// Runs `work` with the form's submit button disabled. The button comes back
// unless the page is being left.
async function whileBusy(button, work) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = BUSY_LABEL;
  let leaving = false;
  try {
    leaving = await work();
  } finally {
    if (!leaving) {
      button.disabled = false;
      button.textContent = label;
    }
  }
}

async function proxyBaseUrl() {
  let baseUrl = localStorage.getItem("tvn_base_url") || "";
  if (!baseUrl && hasHostBridge()) {
    const { resolveDesktopProxyBaseUrl } = await import("./proxy_client.js");
    baseUrl = resolveDesktopProxyBaseUrl();
  }
  if (!baseUrl) throw new Error("Proxy URL not configured.");
  return baseUrl;
}

// What a refusal of the proxy reads as on this page: its `error`, else its
// list of `errors`, else the status.
function refusalText(body, status) {
  if (typeof body?.error === "string" && body.error) return body.error;
  if (Array.isArray(body?.errors) && body.errors.length) return body.errors.join(", ");
  return `Error ${status}`;
}

// A refusal of the proxy client carries the proxy's status and body.
function failureText(error) {
  if (Number.isInteger(error?.status) && error.body) return refusalText(error.body, error.status);
  return error?.message ?? String(error);
}

// Where the tokens go. In a browser, Web Storage is where the proxy client
// finds them. On the desktop the owner-only session file holds them, and
// nothing reads a copy in Web Storage, whose files other users may be able to
// read; when that file cannot be reached, the sign-in still goes ahead and
// the program's start asks again.
async function tokenStorage() {
  if (!hasHostBridge()) return localStorage;
  try {
    const { authStoreDesktop, hydrate } = await import("./auth_store_desktop.js");
    await hydrate();
    return authStoreDesktop;
  } catch (error) {
    console.warn("[auth] failed to persist to desktop file store:", error?.message ?? error);
    const kept = new Map();
    return {
      getItem: (key) => kept.get(key) ?? null,
      setItem: (key, value) => kept.set(key, value),
    };
  }
}

// Signs in or registers with the proxy client's own auth part, which stores
// the tokens (both on disk before it resolves, on the desktop); then the
// program loads. Failures end in the form's error box.
async function enter(button, errorBox, request) {
  await whileBusy(button, async () => {
    try {
      const auth = createAuth(await proxyBaseUrl(), await tokenStorage());
      await request(auth);
      localStorage.setItem("tvn_user", userRecordOf(auth.getToken()) ?? "{}");
    } catch (error) {
      showMessage(errorBox, failureText(error));
      return false;
    }
    location.assign("/");
    return true;
  });
}

// The password-reset request, which the proxy client does not offer.
async function requestPasswordReset(email) {
  const response = await fetch((await proxyBaseUrl()) + "/api/auth/forgot_password", {
    method: "POST",
    headers: { "Content-Type": "application/json", Accept: "application/json" },
    body: JSON.stringify({ email }),
  });
  if (!response.ok) throw new Error(refusalText(await readErrorBody(response), response.status));
}

function onSubmit(form, handler) {
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    handler();
  });
}

function start() {
  adoptDeployedBaseUrl();
  showTab("login");

  for (const tab of document.querySelectorAll("[data-tab]")) {
    tab.addEventListener("click", () => showTab(tab.dataset.tab));
  }
  $("forgot-password").addEventListener("click", () => {
    $("tab-reset").classList.remove("hidden");
    showTab("reset");
  });

  onSubmit($("login-form"), () => {
    showMessage($("login-error"), "");
    return enter($("login-submit"), $("login-error"), (auth) =>
      auth.login($("login-email").value, $("login-password").value),
    );
  });

  onSubmit($("register-form"), () => {
    const errorBox = $("register-error");
    showMessage(errorBox, "");
    const password = $("register-password").value;
    const confirmation = $("register-password-confirmation").value;
    if (password !== confirmation) {
      showMessage(errorBox, "Passwords do not match.");
      return;
    }
    return enter($("register-submit"), errorBox, (auth) =>
      auth.register($("register-email").value, password, confirmation),
    );
  });

  onSubmit($("reset-form"), () => {
    const errorBox = $("reset-error");
    const successBox = $("reset-success");
    showMessage(errorBox, "");
    showMessage(successBox, "");
    return whileBusy($("reset-submit"), async () => {
      try {
        await requestPasswordReset($("reset-email").value);
        showMessage(successBox, "Reset link sent — check your email.");
      } catch (error) {
        showMessage(errorBox, failureText(error));
      }
      return false;
    });
  });
}

start();
