// The session gate of the main window: is the stored access token still good,
// and if not, renew it quietly with the stored refresh token.
import { authStoreDesktop, hydrate } from "./auth_store_desktop.js";
import { userRecordOf } from "./jwt_claims.js";
import { tokenExpiry } from "./tollvane-client/src/jwt.js";
import { createAuth } from "./tollvane-client/src/auth.js";
import { getProxyBaseUrl } from "./tvn/proxy-client.js";

export function isTokenValid(jwt) {
  if (typeof jwt !== "string" || jwt === "") return false;
  const expiry = tokenExpiry(jwt);
  return expiry !== null && expiry > Date.now();
}

// Completes in every case. Afterwards the session file holds a valid access
// token if the refresh token still allowed one.
export async function restoreDesktopSession() {
  try {
    await hydrate();
    if (isTokenValid(authStoreDesktop.getItem("tvn_token"))) return;

    let pair = null;
    try {
      pair = await createAuth(getProxyBaseUrl(), authStoreDesktop).refresh();
    } catch (error) {
      console.warn("[application] silent session restore failed:", error?.message ?? error);
    }
    if (!pair) return;

    const user = userRecordOf(pair.token);
    if (user !== null) localStorage.setItem("tvn_user", user);
  } catch (error) {
    console.warn("[application] silent session restore failed:", error?.message ?? error);
  }
}
