// Addresses of the two scripts the program loads from outside: the card
// processor's card field and the bank-link widget. A release build uses their
// real hosts; a development build takes them from the proxy base URL in
// effect, whose sandbox serves stand-ins at the same paths.
import { RELEASE_BUILD } from "/js/build_config.js";
import { proxyBaseUrl as proxyBaseUrlInEffect } from "./default_proxy_base_url.js";

export const CARD_SCRIPT_PATH = "/v3/";
export const BANK_LINK_SCRIPT_PATH = "/link/v2/stable/link-initialize.js";

const RELEASE_CARD_SCRIPT_URL = "https://js.stripe.com/v3/";
const RELEASE_BANK_LINK_SCRIPT_URL = "https://cdn.plaid.com/link/v2/stable/link-initialize.js";

function fromProxy(path, proxyBaseUrl) {
  return String(proxyBaseUrl || proxyBaseUrlInEffect()).replace(/\/+$/, "") + path;
}

// The card processor's script; `proxyBaseUrl` defaults to the one in effect.
export function cardScriptUrl(proxyBaseUrl) {
  return RELEASE_BUILD ? RELEASE_CARD_SCRIPT_URL : fromProxy(CARD_SCRIPT_PATH, proxyBaseUrl);
}

// The bank-link widget's script; `proxyBaseUrl` defaults to the one in effect.
export function bankLinkScriptUrl(proxyBaseUrl) {
  return RELEASE_BUILD
    ? RELEASE_BANK_LINK_SCRIPT_URL
    : fromProxy(BANK_LINK_SCRIPT_PATH, proxyBaseUrl);
}
