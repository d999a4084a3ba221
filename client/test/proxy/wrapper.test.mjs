// Our wrapper over the library and the module pages get their client from.
import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, test } from "node:test";
import { hostDouble } from "../support/host-bindings-double.mjs";
import { newPage } from "../support/page.mjs";
import { DEFAULT_PROXY_BASE_URL } from "../support/staged/build_config.js";
import { MemoryStorage, reply, scriptFetch, setDesktop } from "./support/fakes.mjs";

const BASE = "http://proxy.test";
let proxy;
afterEach(() => {
  proxy?.restore();
  delete globalThis.localStorage;
  setDesktop(false);
});

async function wrapper() {
  return newPage().import("js/tvn/proxy-client.js");
}

function expiredAccess({ renewal }) {
  return scriptFetch(({ path, headers }) => {
    if (path === "/api/auth/refresh") return renewal();
    return headers.authorization === "Bearer fresh"
      ? reply(200, { ok: true })
      : reply(401, { error: "Expired" });
  });
}

describe("tvn/proxy-client", () => {
  for (const [name, call] of [
    ["quote", (c) => c.quote("sync_transactions")],
    ["usage.log", (c) => c.usage.log({ page: 1 })],
    ["usage.summary", (c) => c.usage.summary()],
    ["invoke", (c) => c.invoke("get_balance", {})],
  ]) {
    test(`${name} renews an expired token once and carries on`, async () => {
      const storage = new MemoryStorage({ tvn_token: "stale", tvn_refresh_token: "r1" });
      proxy = expiredAccess({ renewal: () => reply(200, { token: "fresh", refresh_token: "r2" }) });
      const signIns = [];
      const { createClient } = await wrapper();
      const client = createClient({
        baseUrl: BASE,
        storage,
        onUnauthorized: () => signIns.push(1),
      });
      assert.deepEqual(await call(client), { ok: true });
      assert.equal(proxy.to("/api/auth/refresh").length, 1);
      assert.equal(signIns.length, 0);
    });

    test(`${name} whose 401 outlives the renewal fails and sends the page to sign in`, async () => {
      const storage = new MemoryStorage({ tvn_token: "stale", tvn_refresh_token: "r1" });
      proxy = expiredAccess({ renewal: () => reply(401, { error: "Revoked" }) });
      const signIns = [];
      const { createClient } = await wrapper();
      const client = createClient({
        baseUrl: BASE,
        storage,
        onUnauthorized: () => signIns.push(1),
      });
      await assert.rejects(call(client), { status: 401 });
      assert.equal(signIns.length, 1);
      assert.equal(storage.getItem("tvn_refresh_token"), "");
    });
  }

  test("calls and reads that meet a 401 together share one renewal", async () => {
    const storage = new MemoryStorage({ tvn_token: "stale", tvn_refresh_token: "r1" });
    proxy = expiredAccess({
      renewal: async () => {
        await new Promise((resolve) => setTimeout(resolve, 20));
        return reply(200, { token: "fresh", refresh_token: "r2" });
      },
    });
    const { createClient } = await wrapper();
    // Clients made apart over one storage, as the page's modules make them.
    const clients = Array.from({ length: 3 }, () => createClient({ baseUrl: BASE, storage }));
    const results = await Promise.all(
      clients.flatMap((client) => [
        ...Array.from({ length: 15 }, () => client.invoke("get_balance", {})),
        client.quote("sync_transactions"),
        client.usage.summary(),
      ]),
    );
    assert.equal(results.length, 51);
    assert.ok(results.every((r) => r.ok === true));
    assert.equal(proxy.to("/api/auth/refresh").length, 1);
    assert.equal(storage.getItem("tvn_refresh_token"), "r2");
  });

  test("other failures stay with the caller", async () => {
    proxy = scriptFetch(() => reply(402, { error: "Low", code: "insufficient_balance" }));
    const signIns = [];
    const { createClient } = await wrapper();
    const client = createClient({
      baseUrl: BASE,
      storage: new MemoryStorage({ tvn_token: "t" }),
      onUnauthorized: () => signIns.push(1),
    });
    await assert.rejects(client.invoke("sync_transactions", {}), {
      status: 402,
      code: "insufficient_balance",
    });
    assert.equal(signIns.length, 0);
  });

  test("the default redirect loads the sign-in page", async () => {
    proxy = scriptFetch(() => reply(401, {}));
    const assigned = [];
    globalThis.location = { pathname: "/billing", assign: (url) => assigned.push(url) };
    try {
      const { createClient } = await wrapper();
      const client = createClient({ baseUrl: BASE, storage: new MemoryStorage() });
      await assert.rejects(client.invoke("get_balance", {}), { status: 401 });
      assert.deepEqual(assigned, ["/auth.html"]);
    } finally {
      delete globalThis.location;
    }
  });
});

describe("proxy base URL", () => {
  test("Web Storage tvn_base_url overrides the build's default", async () => {
    const { getProxyBaseUrl } = await wrapper();
    const proxyClient = await newPage().import("js/proxy_client.js");
    assert.equal(getProxyBaseUrl(), DEFAULT_PROXY_BASE_URL);
    assert.equal(proxyClient.resolveDesktopProxyBaseUrl(), DEFAULT_PROXY_BASE_URL);

    globalThis.localStorage = new MemoryStorage({ tvn_base_url: "https://proxy.example" });
    assert.equal(getProxyBaseUrl(), "https://proxy.example");
    assert.equal(proxyClient.resolveDesktopProxyBaseUrl(), "https://proxy.example");
    assert.equal(proxyClient.getProxyBaseUrl(), "https://proxy.example");

    globalThis.localStorage.setItem("tvn_base_url", "");
    assert.equal(proxyClient.resolveDesktopProxyBaseUrl(), DEFAULT_PROXY_BASE_URL);
  });
});

describe("proxy_client on the desktop", () => {
  beforeEach(() => {
    hostDouble.reset();
    setDesktop(true);
  });

  test("clients keep their tokens in the session file and use the desktop URL", async () => {
    const page = newPage();
    const store = await page.import("js/auth_store_desktop.js");
    await store.hydrate();
    await store.authStoreDesktop.setItem("tvn_token", "from-file");
    const { createClient } = await page.import("js/proxy_client.js");

    proxy = scriptFetch(() => reply(200, {}));
    await createClient({ baseUrl: "" }).invoke("get_balance", {});
    await createClient({ baseUrl: BASE }).invoke("get_balance", {});
    assert.deepEqual(
      proxy.requests.map((r) => [r.url, r.headers.authorization]),
      [
        [`${DEFAULT_PROXY_BASE_URL}/api/capability`, "Bearer from-file"],
        [`${BASE}/api/capability`, "Bearer from-file"],
      ],
    );
  });
});
