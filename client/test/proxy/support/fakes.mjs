// Stand-ins for the proxy client's surroundings: a storage object and a
// scripted fetch that records every request.
import { HOST_BRIDGE_GLOBAL } from "../../../public/js/host_bridge.js";

export class MemoryStorage {
  #items = new Map();
  constructor(items = {}) {
    for (const [key, value] of Object.entries(items)) this.#items.set(key, value);
  }
  getItem(key) {
    return this.#items.has(key) ? this.#items.get(key) : null;
  }
  setItem(key, value) {
    this.#items.set(key, String(value));
  }
}

// A JSON response; `body` may also be a string sent as it is.
export function reply(status, body = {}, statusText = "") {
  const text = typeof body === "string" ? body : JSON.stringify(body);
  return new Response(status === 204 ? null : text, { status, statusText });
}

// Replaces globalThis.fetch. `respond(request)` answers each request, where
// request is { url, path, method, headers, body } (body parsed when JSON);
// it may return a Response, a promise of one, or throw to fail the request.
export function scriptFetch(respond) {
  const requests = [];
  const original = globalThis.fetch;
  globalThis.fetch = async (url, init = {}) => {
    const headers = Object.fromEntries(new Headers(init.headers ?? {}));
    let body = init.body ?? null;
    try {
      body = body === null ? null : JSON.parse(body);
    } catch {
      // Kept as text.
    }
    const request = {
      url,
      path: new URL(url).pathname,
      search: new URL(url).search,
      method: init.method ?? "GET",
      headers,
      body,
    };
    requests.push(request);
    return respond(request);
  };
  return {
    requests,
    to: (path) => requests.filter((r) => r.path === path),
    restore: () => {
      globalThis.fetch = original;
    },
  };
}

// An unsigned JWT carrying `claims`; the client never checks signatures.
export function jwt(claims) {
  const part = (value) => Buffer.from(JSON.stringify(value)).toString("base64url");
  return `${part({ alg: "HS256", typ: "JWT" })}.${part(claims)}.c2lnbmF0dXJl`;
}

export const inAnHour = () => Math.floor(Date.now() / 1000) + 3600;

// Makes the page look like one the desktop host loaded (its bridge object
// present), or like a plain browser page again.
export function setDesktop(on) {
  if (on) {
    if (typeof window === "undefined") globalThis.window = globalThis;
    window[HOST_BRIDGE_GLOBAL] = {};
  } else {
    if (typeof window !== "undefined") delete window[HOST_BRIDGE_GLOBAL];
    if (globalThis.window === globalThis) delete globalThis.window;
  }
}
