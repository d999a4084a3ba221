// The sign-in page: sign in, register, or ask for a password reset, then
// keep the session and enter the program.
import { hasHostBridge } from "./host_bridge.js";
import { userRecordOf } from "./jwt_claims.js";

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

async function send(path, body) {
  const response = await fetch((await proxyBaseUrl()) + path, {
    method: "POST",
    headers: { "Content-Type": "application/json", Accept: "application/json" },
    body: JSON.stringify(body),
  });
  let data = {};
  try {
    const parsed = await response.json();
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) data = parsed;
  } catch {
    // A body that is not JSON counts as empty.
  }
  if (!response.ok) {
    const errors = Array.isArray(data.errors) && data.errors.length ? data.errors.join(", ") : "";
    throw new Error(
      (typeof data.error === "string" && data.error) || errors || `Error ${response.status}`,
    );
  }
  return data;
}

async function storeSession({ token, refresh_token: refreshToken }) {
  if (typeof token !== "string" || token === "") {
    throw new Error("The proxy answered without an access token.");
  }
  localStorage.setItem("tvn_user", userRecordOf(token) ?? "{}");
  // In a browser, Web Storage is where the proxy client finds the token. On
  // the desktop the owner-only session file holds it, and nothing reads a
  // copy in Web Storage, whose files other users may be able to read.
  if (!hasHostBridge()) {
    localStorage.setItem("tvn_token", token);
    return;
  }
  try {
    const { authStoreDesktop, hydrate } = await import("./auth_store_desktop.js");
    await hydrate();
    const writes = [authStoreDesktop.setItem("tvn_token", token)];
    if (typeof refreshToken === "string" && refreshToken !== "") {
      writes.push(authStoreDesktop.setItem("tvn_refresh_token", refreshToken));
    }
    // Both tokens must be on disk before the page is left.
    await Promise.all(writes);
  } catch (error) {
    console.warn("[auth] failed to persist to desktop file store:", error?.message ?? error);
  }
}

// Signs in or registers; on success the session is stored and the program
// loads. Failures end in the form's error box.
async function enter(button, errorBox, path, body) {
  await whileBusy(button, async () => {
    try {
      await storeSession(await send(path, body));
    } catch (error) {
      showMessage(errorBox, error?.message ?? String(error));
      return false;
    }
    location.assign("/");
    return true;
  });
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
    return enter($("login-submit"), $("login-error"), "/api/auth/login", {
      email: $("login-email").value,
      password: $("login-password").value,
    });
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
    return enter($("register-submit"), errorBox, "/api/auth/register", {
      email: $("register-email").value,
      password,
      password_confirmation: confirmation,
    });
  });

  onSubmit($("reset-form"), () => {
    const errorBox = $("reset-error");
    const successBox = $("reset-success");
    showMessage(errorBox, "");
    showMessage(successBox, "");
    return whileBusy($("reset-submit"), async () => {
      try {
        await send("/api/auth/forgot_password", { email: $("reset-email").value });
        showMessage(successBox, "Reset link sent — check your email.");
      } catch (error) {
        showMessage(errorBox, error?.message ?? String(error));
      }
      return false;
    });
  });
}

start();
