// The proxy this build talks to unless Web Storage "tvn_base_url" overrides
// it. The build writes build_config.js from its proxy base URL setting.
import { DEFAULT_PROXY_BASE_URL } from "/js/build_config.js";

export { DEFAULT_PROXY_BASE_URL };

// The proxy base URL in effect: Web Storage "tvn_base_url" when set, else the
// build's default. The one place that decides it.
export function proxyBaseUrl() {
  return storedProxyBaseUrl() || DEFAULT_PROXY_BASE_URL;
}

// Web Storage "tvn_base_url", or the empty string.
export function storedProxyBaseUrl() {
  try {
    return globalThis.localStorage?.getItem("tvn_base_url") || "";
  } catch {
    return "";
  }
}
