// The bank-link page. In the program's link window it gets a link token,
// runs the bank-link widget, exchanges the result through the proxy and
// sends it to the main window as an event. Banks that sign in through a
// redirect to their own site continue in the system browser: the window
// re-opens this page there (served by the local asset server) and closes,
// and the browser's page sends the result back as a quenfold:// deep link.
import { emit, getCurrentWebviewWindow, hasHostBridge, shellOpen } from "./host-bindings.js";
import { authStoreDesktop, hydrate } from "./auth_store_desktop.js";
import { createClient, resolveDesktopProxyBaseUrl } from "./proxy_client.js";
import { bankLinkScriptUrl } from "./outside_scripts.js";
import {
  LINK_BILLING,
  LINK_EXIT,
  LINK_RESULT_EVENT,
  LINK_SUCCESS,
  deepLinkUrl,
} from "./plaid_link_result.js";

const TAG = "[plaid-link-window]";
// The page on the local asset server; also the redirect address allowed for
// the bank's sign-in redirect.
export const LOCAL_SERVER_URL = "http://127.0.0.1:47629/plaid_link_window.html";
const LINK_TOKEN_KEY = "plaid_link_token";
const PROXY_BASE_KEY = "plaid_proxy_base";
const ACCESS_TOKEN_KEY = "tvn_token";
// Members of the hand-off URL that must not stay in the browser's address bar.
const HANDED_OVER = ["token", "proxy_base", "access_token"];

function messageOf(error) {
  if (typeof error?.message === "string") return error.message;
  return String(error);
}

function isInsufficientBalance(error) {
  return error?.status === 402 || error?.code === "insufficient_balance";
}

function isHttpUrl(text) {
  try {
    return ["http:", "https:"].includes(new URL(text).protocol);
  } catch {
    return false;
  }
}

// Adds the widget's script to the page and resolves to its global.
export function loadWidgetScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = src;
    script.async = true;
    script.addEventListener("load", () =>
      window.Plaid?.create ? resolve(window.Plaid) : reject(new Error("Failed to load Plaid SDK")),
    );
    script.addEventListener("error", () => reject(new Error("Failed to load Plaid SDK")));
    document.head.appendChild(script);
  });
}

function pageUi() {
  const status = document.getElementById("plaid-link-status");
  const error = document.getElementById("plaid-link-error");
  return {
    status(text) {
      if (status) status.textContent = text;
    },
    error(text) {
      if (!error) return;
      error.textContent = text;
      error.classList.remove("hidden");
    },
  };
}

// Keeps what the hand-off URL brought in the tab's session storage (which
// survives the trip to the bank's site and back), then takes the secrets out
// of the address bar and the browser's history entry.
function takeHandOver(storage) {
  const url = new URL(window.location.href);
  const query = url.searchParams;
  const token = query.get("token");
  const proxyBase = query.get("proxy_base");
  const accessToken = query.get("access_token");
  if (token) storage.setItem(LINK_TOKEN_KEY, token);
  if (proxyBase && isHttpUrl(proxyBase)) storage.setItem(PROXY_BASE_KEY, proxyBase);
  if (accessToken) storage.setItem(ACCESS_TOKEN_KEY, accessToken);
  if (HANDED_OVER.some((name) => query.has(name))) {
    for (const name of HANDED_OVER) query.delete(name);
    window.history.replaceState(window.history.state, "", url.pathname + url.search);
  }
}

// Runs the widget once; resolves to how it ended: { kind: "success",
// publicToken, metadata }, { kind: "exit", error } or { kind: "oauth" }.
function runWidget(Plaid, { token, desktop, receivedRedirectUri }) {
  return new Promise((resolve) => {
    const config = {
      token,
      onSuccess: (publicToken, metadata) => resolve({ kind: "success", publicToken, metadata }),
      onExit: (error) => resolve({ kind: "exit", error: error ?? null }),
    };
    if (desktop) {
      config.onEvent = (eventName) => {
        if (eventName === "OPEN_OAUTH") resolve({ kind: "oauth" });
      };
    }
    if (receivedRedirectUri) config.receivedRedirectUri = receivedRedirectUri;
    Plaid.create(config).open();
  });
}

function exitMessage(error) {
  return error.display_message || error.error_message || JSON.stringify(error);
}

// `options.loadWidget(src)` resolves to the widget's global and
// `options.leaveFor(url)` sends the tab away (tests script both).
export async function runLinkPage({
  loadWidget = loadWidgetScript,
  leaveFor = (url) => window.location.assign(url),
} = {}) {
  const ui = pageUi();
  const desktop = hasHostBridge();
  const tab = window.sessionStorage;
  takeHandOver(tab);
  const receivedRedirectUri = new URL(window.location.href).searchParams.has("oauth_state_id")
    ? window.location.href
    : null;

  let session = null;
  if (desktop) {
    await hydrate();
    session = authStoreDesktop;
  }
  const proxyBase = tab.getItem(PROXY_BASE_KEY) || resolveDesktopProxyBaseUrl();
  // The browser keeps the handed-over access token for this tab only.
  const client = desktop
    ? createClient({ baseUrl: proxyBase })
    : createClient({ baseUrl: proxyBase, storage: tab });
  // Never let a secret reach a log line or the page through an error text.
  const secrets = () =>
    [
      tab.getItem(LINK_TOKEN_KEY),
      tab.getItem(ACCESS_TOKEN_KEY),
      session?.getItem(ACCESS_TOKEN_KEY),
    ].filter((s) => s && s.length >= 8);
  const redacted = (text) => secrets().reduce((t, s) => t.split(s).join("…"), text);

  async function deliver(kind, result = {}) {
    tab.removeItem(LINK_TOKEN_KEY);
    if (desktop) {
      await emit(LINK_RESULT_EVENT, { type: kind, ...result });
      await getCurrentWebviewWindow().close();
    } else {
      leaveFor(deepLinkUrl(kind, result));
    }
  }

  async function handOffToBrowser(linkToken) {
    const query = new URLSearchParams({
      token: linkToken,
      proxy_base: proxyBase,
      access_token: session?.getItem(ACCESS_TOKEN_KEY) || "",
    });
    try {
      await shellOpen(`${LOCAL_SERVER_URL}?${query}`);
    } catch {
      // The refusal would quote the URL, access token included.
      throw new Error("could not open the system browser");
    }
    await getCurrentWebviewWindow().close();
  }

  try {
    let linkToken = tab.getItem(LINK_TOKEN_KEY);
    if (!linkToken) {
      ui.status("Getting link token…");
      const created = await client.invoke("link_session", {
        products: ["transactions"],
        redirect_uri: LOCAL_SERVER_URL,
      });
      linkToken = created?.link_token;
      if (typeof linkToken !== "string" || !linkToken) {
        throw new Error("the proxy returned no link token");
      }
      tab.setItem(LINK_TOKEN_KEY, linkToken);
    }

    let Plaid;
    try {
      Plaid = await loadWidget(bankLinkScriptUrl(proxyBase));
    } catch {
      throw new Error("Failed to load Plaid SDK");
    }

    ui.status("Opening Plaid Link…");
    const outcome = await runWidget(Plaid, { token: linkToken, desktop, receivedRedirectUri });
    if (outcome.kind === "oauth") {
      await handOffToBrowser(linkToken);
      return;
    }
    if (outcome.kind === "exit") {
      if (outcome.error) throw new Error(exitMessage(outcome.error));
      await deliver(LINK_EXIT);
      return;
    }

    ui.status("Exchanging token…");
    const institutionName = outcome.metadata?.institution?.name;
    const exchange = await client.invoke("exchange_token", {
      public_token: outcome.publicToken,
      institution_name: typeof institutionName === "string" ? institutionName : undefined,
      item_type: "depository",
    });
    ui.status("Fetching accounts…");
    const { accounts } = await client.invoke("get_accounts", { external_id: exchange.external_id });
    ui.status("Done!");
    await deliver(LINK_SUCCESS, {
      external_id: exchange.external_id,
      institution_name: typeof institutionName === "string" ? institutionName : undefined,
      accounts,
    });
  } catch (error) {
    const message = redacted(messageOf(error));
    console.error(TAG, "bank link failed:", message);
    if (isInsufficientBalance(error)) {
      ui.status("Insufficient balance.");
      await deliver(LINK_BILLING).catch((e) =>
        console.error(TAG, "could not deliver the result:", redacted(messageOf(e))),
      );
      return;
    }
    ui.error(`Error: ${message}`);
  }
}
