// The proxy client library against the real sandbox proxy.
import assert from "node:assert/strict";
import { after, afterEach, before, describe, test } from "node:test";
import { createClient, ProxyError } from "../../public/js/tollvane-client/index.js";
import { createAuth } from "../../public/js/tollvane-client/src/auth.js";
import { MemoryStorage } from "./support/fakes.mjs";
import { newAccount, sandboxMissing, startSandbox } from "./support/sandbox.mjs";

// Passes requests through to the network, counting them by path.
function countRequests() {
  const original = globalThis.fetch;
  const paths = [];
  globalThis.fetch = (url, init) => {
    paths.push(new URL(url).pathname);
    return original(url, init);
  };
  return {
    count: (path) => paths.filter((p) => p === path).length,
    restore: () => (globalThis.fetch = original),
  };
}

function claimsOf(token) {
  return JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString());
}

async function signedUpClient(baseUrl) {
  const storage = new MemoryStorage();
  const client = createClient({ baseUrl, storage });
  const { email, password } = newAccount();
  await client.auth.register(email, password, password);
  return { client, storage, email, password };
}

describe("against the sandbox", { skip: sandboxMissing }, () => {
  let sandbox;
  let counter;
  before(async () => (sandbox = await startSandbox()));
  after(() => sandbox?.stop());
  afterEach(() => counter?.restore());

  test("register, login and a wrong password", async () => {
    const { client, storage, email, password } = await signedUpClient(sandbox.baseUrl);
    const claims = claimsOf(storage.getItem("tvn_token"));
    assert.equal(typeof claims.exp, "number");
    assert.ok(claims.actor_id !== undefined);
    assert.ok(storage.getItem("tvn_refresh_token"));

    await client.auth.login(email, password);
    await assert.rejects(client.auth.login(email, "wrong password"), (error) => {
      assert.ok(error instanceof ProxyError);
      assert.equal(error.status, 401);
      assert.ok(error.message.length > 0);
      return true;
    });
    await assert.rejects(client.auth.register(email, password, password), (error) => {
      assert.ok(error.status >= 400 && error.status < 500);
      return true;
    });
    await assert.rejects(client.auth.register(newAccount().email, "one thing", "another"), {
      name: "ProxyError",
    });
  });

  test("capability calls, quotes and usage", async () => {
    const { client } = await signedUpClient(sandbox.baseUrl);
    const quote = await client.quote("get_balance");
    for (const member of ["raw_cost_cents", "markup_cents", "total_charged_cents"]) {
      assert.equal(typeof quote[member], "number", member);
    }
    const result = await client.invoke("get_balance", {});
    assert.equal(typeof result, "object");

    const log = await client.usage.log({ page: 1, capability: null });
    assert.ok(Array.isArray(log.records));
    assert.equal(typeof log.total, "number");
    const summary = await client.usage.summary();
    assert.equal(typeof summary.this_month_total_cents, "number");

    await assert.rejects(client.invoke("no_such_capability", {}), (error) => {
      assert.ok(error instanceof ProxyError);
      assert.ok(error.status >= 400 && error.status < 500, `status ${error.status}`);
      return true;
    });
  });

  test("a signed call is accepted, with numbers spelled as the web view spells them", async () => {
    const { client } = await signedUpClient(sandbox.baseUrl);
    await client.keys.generate();
    const result = await client.invoke("get_usage_logs", { limit: 5, ratio: 1e-7 }, { sign: true });
    assert.ok(Array.isArray(result.logs));
  });

  test("a refresh rotates the token, and reusing the old one ends the session", async () => {
    const { storage } = await signedUpClient(sandbox.baseUrl);
    const first = storage.getItem("tvn_refresh_token");
    const pair = await createAuth(sandbox.baseUrl, storage).refresh();
    assert.ok(pair.refresh_token && pair.refresh_token !== first);

    const stale = new MemoryStorage({ tvn_refresh_token: first });
    assert.equal(await createAuth(sandbox.baseUrl, stale).refresh(), null);
    assert.equal(stale.getItem("tvn_refresh_token"), "");
    assert.equal(
      await createAuth(sandbox.baseUrl, storage).refresh(),
      null,
      "the session was revoked",
    );
  });

  test("logout revokes the refresh token", async () => {
    const { client, storage } = await signedUpClient(sandbox.baseUrl);
    const refreshToken = storage.getItem("tvn_refresh_token");
    await client.auth.logout();
    assert.equal(client.auth.getToken(), null);
    const revoked = new MemoryStorage({ tvn_refresh_token: refreshToken });
    assert.equal(await createAuth(sandbox.baseUrl, revoked).refresh(), null);
  });

  test("calls without a token are refused with 401 and no renewal", async () => {
    const client = createClient({ baseUrl: sandbox.baseUrl, storage: new MemoryStorage() });
    counter = countRequests();
    await assert.rejects(client.invoke("get_balance", {}), { status: 401 });
    await assert.rejects(client.quote("get_balance"), { status: 401 });
    assert.equal(counter.count("/api/auth/refresh"), 0);
  });
});

describe("against the sandbox with short-lived access tokens", { skip: sandboxMissing }, () => {
  let sandbox;
  let counter;
  before(async () => (sandbox = await startSandbox({ accessTtl: 2 })));
  after(() => sandbox?.stop());
  afterEach(() => counter?.restore());

  async function expiredSession() {
    const session = await signedUpClient(sandbox.baseUrl);
    const { exp } = claimsOf(session.storage.getItem("tvn_token"));
    await new Promise((resolve) =>
      setTimeout(resolve, Math.max(0, exp * 1000 - Date.now()) + 1100),
    );
    return session;
  }

  test("concurrent calls with an expired token share one renewal", async () => {
    const { storage } = await expiredSession();
    counter = countRequests();
    const clients = Array.from({ length: 4 }, () =>
      createClient({ baseUrl: sandbox.baseUrl, storage }),
    );
    const results = await Promise.all(clients.map((c) => c.invoke("get_balance", {})));
    assert.equal(results.length, 4);
    assert.equal(counter.count("/api/auth/refresh"), 1);
    assert.equal(counter.count("/api/capability"), 8);
  });
});
