// The proxy this build talks to unless Web Storage "tvn_base_url" overrides
// it. The build writes build_config.js from its proxy base URL setting.
export { DEFAULT_PROXY_BASE_URL } from "/js/build_config.js";

// Web Storage "tvn_base_url", or the empty string.
export function storedProxyBaseUrl() {
  try {
    return globalThis.localStorage?.getItem("tvn_base_url") || "";
  } catch {
    return "";
  }
}
