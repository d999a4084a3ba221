// Signing out: the proxy revokes the session when it can be reached, the
// tokens leave "auth.json" and Web Storage, and the sign-in page loads.
import { createClient, getProxyBaseUrl } from "./proxy_client.js";

const WEB_STORAGE_KEYS = ["tvn_token", "tvn_refresh_token", "tvn_user"];
export const SIGN_IN_PAGE = "/auth.html";

export async function signOut() {
  try {
    // Never fails; waits until the cleared tokens are written.
    await createClient({ baseUrl: getProxyBaseUrl() }).auth.logout();
  } catch (error) {
    console.warn("[billing] sign-out could not reach the session store:", error?.message ?? error);
  }
  for (const key of WEB_STORAGE_KEYS) {
    try {
      localStorage.removeItem(key);
    } catch {
      // Storage unavailable: nothing stored there either.
    }
  }
  window.location.assign(SIGN_IN_PAGE);
}
