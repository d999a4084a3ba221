// The deep-link receiver: bank links that finish in the system browser come
// back as quenfold:// URLs, at launch or to the running program, and are
// stored here. Deep links are outside input: anything malformed is logged and
// dropped, and a success that cannot be stored sends the user back to
// "/banks/link" to try again.
import { getCurrentDeepLinkUrls, onOpenUrl } from "./host-bindings.js";
import { navigate } from "./navigation.js";
import { storePlaidConnection } from "./plaid_store.js";
import { LINK_BILLING, LINK_EXIT, LINK_SUCCESS, decodeBase64Url } from "./plaid_link_result.js";

const TAG = "[desktop_plaid_link]";
// Deep links can be long; logs show their start only.
const SHOWN_LENGTH = 200;

function shown(text) {
  const value = String(text);
  return value.length > SHOWN_LENGTH ? `${value.slice(0, SHOWN_LENGTH)}…` : value;
}

function messageOf(error) {
  return error?.message ?? String(error);
}

// Before the shell exists (a launch deep link handled during boot) the path
// only needs to be the window's: the router dispatches it when it starts.
function go(path) {
  if (document.getElementById("main-content")) {
    navigate(path);
  } else {
    window.history.replaceState(window.history.state, "", path);
  }
}

async function storeSuccess(url) {
  const data = url.searchParams.get("data");
  if (data === null) {
    console.warn(TAG, "plaid-link-success with no data param");
    return;
  }
  try {
    await storePlaidConnection(JSON.parse(decodeBase64Url(data)));
  } catch (error) {
    console.error(TAG, "failed to store connection:", shown(messageOf(error)));
    go("/banks/link");
    return;
  }
  go("/accounts");
}

// Handles one deep link; never fails.
export async function handleUrl(text) {
  let url;
  try {
    url = new URL(String(text));
  } catch {
    console.warn(TAG, "ignoring unparseable URL:", shown(text));
    return;
  }
  if (url.protocol !== "quenfold:") return;
  const action = url.host || url.pathname.replace(/^\/+/, "");
  if (action === LINK_EXIT) return;
  if (action === LINK_BILLING) {
    go("/billing");
    return;
  }
  if (action !== LINK_SUCCESS) {
    console.warn(TAG, "unknown deep link action:", shown(action));
    return;
  }
  await storeSuccess(url);
}

// Handles the launch deep link, if any, then listens for later ones. Resolves
// once both are done.
export async function initDesktopPlaidLink() {
  let launch = null;
  try {
    launch = await getCurrentDeepLinkUrls();
  } catch (error) {
    console.warn(TAG, "could not read the launch deep link:", messageOf(error));
  }
  for (const url of Array.isArray(launch) ? launch : []) await handleUrl(url);

  await onOpenUrl((urls) => {
    for (const url of Array.isArray(urls) ? urls : []) void handleUrl(url);
  });
}
