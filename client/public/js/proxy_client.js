// The one place pages get a proxy client from. On the desktop the client
// keeps its tokens in the session file and talks to the desktop's proxy.
import { authStoreDesktop } from "./auth_store_desktop.js";
import { proxyBaseUrl } from "./default_proxy_base_url.js";
import { hasHostBridge } from "./host_bridge.js";
import { createClient as createWrapperClient, getProxyBaseUrl } from "./tvn/proxy-client.js";

export { getProxyBaseUrl };

export function createClient(options = {}) {
  if (!hasHostBridge()) return createWrapperClient(options);
  return createWrapperClient({
    ...options,
    baseUrl: options.baseUrl || resolveDesktopProxyBaseUrl(),
    storage: authStoreDesktop,
  });
}

export function resolveDesktopProxyBaseUrl() {
  return proxyBaseUrl();
}
