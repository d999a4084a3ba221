// Identity at the proxy: register, login, silent renewal, logout and the
// stored tokens. Tokens live only in the storage object handed in, and every
// operation reads them from it when it needs them.
import { ProxyError, messageOf, readErrorBody, readJsonBody } from "./errors.js";
import { tokenExpiry } from "./jwt.js";

export const TOKEN_KEY = "tvn_token";
export const REFRESH_TOKEN_KEY = "tvn_refresh_token";
const RENEWAL_LOCK = "tvn_token_renewal";

// The renewal in flight for each storage object. Calls that meet a 401 at the
// same time share it: the proxy rotates the refresh token on every renewal,
// so a second renewal with the same token would be refused and clear the
// fresh tokens the first one stored.
const renewals = new WeakMap();

export function createAuth(baseUrl, storage) {
  const read = (key) => {
    const value = storage.getItem(key);
    return typeof value === "string" && value !== "" ? value : null;
  };
  // setItem may hand back the completion of a write to disk; wait for it so a
  // caller that leaves the page afterwards finds the tokens persisted.
  const write = (key, value) => Promise.resolve(storage.setItem(key, value));

  function post(path, body, headers = {}) {
    return fetch(baseUrl + path, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...headers },
      body: JSON.stringify(body),
    });
  }

  async function storePair(pair) {
    if (typeof pair?.token !== "string" || pair.token === "") {
      throw new Error("The proxy answered without an access token.");
    }
    const writes = [write(TOKEN_KEY, pair.token)];
    // An older deployment sends no refresh token: keep the one we have.
    if (typeof pair.refresh_token === "string" && pair.refresh_token !== "") {
      writes.push(write(REFRESH_TOKEN_KEY, pair.refresh_token));
    }
    await Promise.all(writes);
  }

  function clearToken() {
    return Promise.all([write(TOKEN_KEY, ""), write(REFRESH_TOKEN_KEY, "")]);
  }

  // Another page may have rotated the tokens since this one last read them.
  async function reloadStorage() {
    if (typeof storage.reload !== "function") return;
    try {
      await storage.reload();
    } catch {
      // Carry on with what is cached.
    }
  }

  async function refreshStored() {
    const refreshToken = read(REFRESH_TOKEN_KEY);
    if (!refreshToken) return null;
    let response;
    try {
      response = await post("/api/auth/refresh", { refresh_token: refreshToken });
    } catch {
      return null; // Unreachable proxy: the tokens may still be good later.
    }
    let pair = null;
    if (response.ok) {
      try {
        pair = await readJsonBody(response);
      } catch {
        pair = null;
      }
    }
    if (typeof pair?.token !== "string" || pair.token === "") {
      await clearToken().catch(() => {});
      return null;
    }
    await storePair(pair).catch(() => {});
    return { token: pair.token, refresh_token: read(REFRESH_TOKEN_KEY) ?? undefined };
  }

  function sharedRenewal(run) {
    let renewal = renewals.get(storage);
    if (!renewal) {
      renewal = exclusive(async () => {
        await reloadStorage();
        return run();
      })
        .catch(() => null)
        .finally(() => renewals.delete(storage));
      renewals.set(storage, renewal);
    }
    return renewal;
  }

  return {
    async register(email, password, passwordConfirmation) {
      const response = await post("/api/auth/register", {
        email,
        password,
        password_confirmation: passwordConfirmation,
      });
      if (!response.ok) {
        const body = await readErrorBody(response);
        const message =
          Array.isArray(body.errors) && body.errors.length > 0
            ? body.errors.join(", ")
            : messageOf(body, response);
        throw new ProxyError(message, response.status, null);
      }
      await storePair(await readJsonBody(response));
    },

    async login(email, password) {
      const response = await post("/api/auth/login", { email, password });
      if (!response.ok) {
        const body = await readErrorBody(response);
        throw new ProxyError(messageOf(body, response), response.status, null);
      }
      await storePair(await readJsonBody(response));
    },

    // Resolves to the new token pair, or null; never fails.
    refresh() {
      return sharedRenewal(refreshStored);
    },

    // Renewal after `rejectedToken` met a 401. When another call or page has
    // already replaced that token with one that has not expired, the
    // replacement is used as it is.
    renew(rejectedToken) {
      return sharedRenewal(() => {
        const current = read(TOKEN_KEY);
        if (current && current !== rejectedToken && !hasExpired(current)) {
          return { token: current, refresh_token: read(REFRESH_TOKEN_KEY) ?? undefined };
        }
        return refreshStored();
      });
    },

    async logout() {
      const token = read(TOKEN_KEY);
      const refreshToken = read(REFRESH_TOKEN_KEY);
      if (token && refreshToken) {
        try {
          await post(
            "/api/auth/logout",
            { refresh_token: refreshToken },
            { Authorization: `Bearer ${token}` },
          );
        } catch {
          // Signing out never waits on an unreachable proxy.
        }
      }
      await clearToken().catch(() => {});
    },

    setToken(jwt) {
      return write(TOKEN_KEY, jwt);
    },

    getToken() {
      return read(TOKEN_KEY);
    },

    clearToken,
  };
}

// Renewals of pages of one origin (the main window and the bank-linking
// window) run one after another where the web view offers Web Locks.
function exclusive(run) {
  const locks = globalThis.navigator?.locks;
  return typeof locks?.request === "function" ? locks.request(RENEWAL_LOCK, run) : run();
}

// True when the token's `exp` claim lies in the past. A token whose claims
// cannot be read is taken as it is: the proxy has the last word.
function hasExpired(token) {
  const expiry = tokenExpiry(token);
  return expiry !== null && expiry <= Date.now();
}
