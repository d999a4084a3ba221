// The proxy this build talks to unless Web Storage "tvn_base_url" overrides
// it. The build writes build_config.js; where it is missing (modules loaded
// straight from the source tree) there is no default and callers report the
// proxy as not configured.
const config = await import("./build_config.js").catch(() => ({}));

export const DEFAULT_PROXY_BASE_URL = config.DEFAULT_PROXY_BASE_URL ?? "";

// Web Storage "tvn_base_url", or the empty string.
export function storedProxyBaseUrl() {
  try {
    return globalThis.localStorage?.getItem("tvn_base_url") || "";
  } catch {
    return "";
  }
}
