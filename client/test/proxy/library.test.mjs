// The proxy client library against scripted answers of the proxy.
import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";
import {
  createClient,
  InsufficientBalanceError,
  ProxyError,
} from "../../public/js/tollvane-client/index.js";
import { MemoryStorage, reply, scriptFetch } from "./support/fakes.mjs";

const BASE = "http://proxy.test";
let proxy;
afterEach(() => proxy?.restore());

function signedIn(extra = {}) {
  return new MemoryStorage({ tvn_token: "access-1", tvn_refresh_token: "refresh-1", ...extra });
}

describe("auth", () => {
  test("login stores the pair and keeps an earlier refresh token when none comes back", async () => {
    const storage = signedIn();
    proxy = scriptFetch(() => reply(200, { token: "access-2" }));
    const { auth } = createClient({ baseUrl: BASE, storage });
    await auth.login("a@example.com", "secret");

    assert.deepEqual(proxy.requests[0].body, { email: "a@example.com", password: "secret" });
    assert.equal(proxy.requests[0].headers["content-type"], "application/json");
    assert.equal(storage.getItem("tvn_token"), "access-2");
    assert.equal(storage.getItem("tvn_refresh_token"), "refresh-1");

    proxy.restore();
    proxy = scriptFetch(() => reply(200, { token: "access-3", refresh_token: "" }));
    await auth.login("a@example.com", "secret");
    assert.equal(storage.getItem("tvn_refresh_token"), "refresh-1");
  });

  const failures = [
    [
      "register",
      422,
      { error: "Invalid", errors: ["Email taken", "Password too short"] },
      "Email taken, Password too short",
    ],
    ["register", 422, { error: "Invalid" }, "Invalid"],
    ["register", 500, "<html>oops</html>", "Internal Server Error"],
    [
      "login",
      401,
      { error: "Invalid email or password", code: "bad_credentials" },
      "Invalid email or password",
    ],
    ["login", 503, "", "Service Unavailable"],
  ];
  for (const [operation, status, body, message] of failures) {
    test(`${operation} failing with ${status} reports "${message}" and keeps the session`, async () => {
      const storage = signedIn();
      proxy = scriptFetch(() => reply(status, body, statusTextOf(status)));
      const { auth } = createClient({ baseUrl: BASE, storage });
      const call =
        operation === "register" ? auth.register("a@b.c", "p", "p") : auth.login("a@b.c", "p");
      await assert.rejects(call, (error) => {
        assert.ok(error instanceof ProxyError);
        assert.deepEqual([error.status, error.message, error.code], [status, message, null]);
        return true;
      });
      assert.equal(storage.getItem("tvn_token"), "access-1");
    });
  }

  test("register sends the confirmation and a network failure reaches the caller unchanged", async () => {
    const failure = new TypeError("fetch failed");
    proxy = scriptFetch(() => {
      throw failure;
    });
    const { auth } = createClient({ baseUrl: BASE, storage: new MemoryStorage() });
    await assert.rejects(auth.register("a@b.c", "pw1", "pw2"), (e) => e === failure);
    assert.deepEqual(proxy.requests[0].body, {
      email: "a@b.c",
      password: "pw1",
      password_confirmation: "pw2",
    });
  });

  const refreshCases = [
    [
      "a new pair",
      () => reply(200, { token: "access-2", refresh_token: "refresh-2" }),
      ["access-2", "refresh-2"],
      true,
    ],
    [
      "a pair without refresh token",
      () => reply(200, { token: "access-2" }),
      ["access-2", "refresh-1"],
      true,
    ],
    ["a refusal", () => reply(401, { error: "revoked" }), ["", ""], false],
    ["a body that is not JSON", () => reply(200, "not json"), ["", ""], false],
    ["a body without token", () => reply(200, { refresh_token: "refresh-2" }), ["", ""], false],
    [
      "an unreachable proxy",
      () => Promise.reject(new TypeError("fetch failed")),
      ["access-1", "refresh-1"],
      false,
    ],
  ];
  for (const [name, answer, [token, refreshToken], renewed] of refreshCases) {
    test(`refresh after ${name}`, async () => {
      const storage = signedIn();
      proxy = scriptFetch(answer);
      const pair = await createClient({ baseUrl: BASE, storage }).auth.refresh();
      assert.equal(pair !== null, renewed);
      assert.deepEqual(proxy.requests[0].body, { refresh_token: "refresh-1" });
      assert.equal(storage.getItem("tvn_token"), token);
      assert.equal(storage.getItem("tvn_refresh_token"), refreshToken);
    });
  }

  test("refresh without a stored refresh token sends nothing", async () => {
    proxy = scriptFetch(() => assert.fail("no request expected"));
    const storage = new MemoryStorage({ tvn_token: "access-1", tvn_refresh_token: "" });
    assert.equal(await createClient({ baseUrl: BASE, storage }).auth.refresh(), null);
    assert.equal(proxy.requests.length, 0);
  });

  test("logout revokes with both tokens and clears them even when the proxy is down", async () => {
    const storage = signedIn();
    proxy = scriptFetch(() => Promise.reject(new TypeError("fetch failed")));
    await createClient({ baseUrl: BASE, storage }).auth.logout();
    assert.deepEqual(proxy.requests[0].body, { refresh_token: "refresh-1" });
    assert.equal(proxy.requests[0].headers.authorization, "Bearer access-1");
    assert.deepEqual(
      [storage.getItem("tvn_token"), storage.getItem("tvn_refresh_token")],
      ["", ""],
    );

    await createClient({ baseUrl: BASE, storage }).auth.logout();
    assert.equal(proxy.requests.length, 1, "nothing to revoke without tokens");
  });

  test("after clearToken no request carries a bearer token", async () => {
    const storage = signedIn();
    proxy = scriptFetch(() => reply(200, {}));
    const client = createClient({ baseUrl: BASE, storage });
    await client.auth.clearToken();
    assert.equal(client.auth.getToken(), null);
    await client.invoke("get_balance", {});
    await client.quote("get_balance");
    await client.usage.log();
    await client.usage.summary();
    assert.equal(proxy.requests.length, 4);
    for (const request of proxy.requests) assert.equal(request.headers.authorization, undefined);
  });
});

describe("capability calls", () => {
  test("send the envelope with the bearer token and resolve to the result", async () => {
    proxy = scriptFetch(() => reply(200, { balance_cents: 500, status: "success" }));
    const client = createClient({ baseUrl: BASE, storage: signedIn() });
    const result = await client.invoke("get_accounts", { external_id: "item_1" });
    assert.deepEqual(result, { balance_cents: 500, status: "success" });
    const [request] = proxy.requests;
    assert.equal(request.url, `${BASE}/api/capability`);
    assert.equal(request.method, "POST");
    assert.equal(request.headers.authorization, "Bearer access-1");
    assert.deepEqual(request.body, {
      capability: "get_accounts",
      payload: { external_id: "item_1" },
    });
  });

  const errorCases = [
    [
      402,
      { error: "Top up first", code: "insufficient_balance" },
      InsufficientBalanceError,
      "Top up first",
      "insufficient_balance",
    ],
    [
      402,
      { code: "insufficient_balance" },
      InsufficientBalanceError,
      "Insufficient balance",
      "insufficient_balance",
    ],
    [
      402,
      { error: "Payments paused", code: "beta_mode" },
      ProxyError,
      "Payments paused",
      "beta_mode",
    ],
    [
      400,
      { error: "Unknown capability: nope", code: "unknown_capability" },
      ProxyError,
      "Unknown capability: nope",
      "unknown_capability",
    ],
    [500, "<html>Bad gateway</html>", ProxyError, "Internal Server Error", null],
  ];
  for (const [status, body, type, message, code] of errorCases) {
    test(`${status} ${JSON.stringify(body)} fails as ${type.name}`, async () => {
      proxy = scriptFetch(() => reply(status, body, statusTextOf(status)));
      const client = createClient({ baseUrl: BASE, storage: signedIn() });
      await assert.rejects(client.invoke("get_balance", {}), (error) => {
        assert.equal(error.constructor, type);
        assert.equal(error.name, type.name);
        assert.deepEqual([error.status, error.message, error.code], [status, message, code]);
        assert.equal(error.isInsufficientBalance, code === "insufficient_balance");
        return true;
      });
    });
  }

  test("a success body that is not JSON fails with a parse error that quotes nothing", async () => {
    proxy = scriptFetch(() => reply(200, '{"token":"eyJsecret.claims'));
    const client = createClient({ baseUrl: BASE, storage: signedIn() });
    for (const call of [
      () => client.invoke("get_balance", {}),
      () => client.auth.login("a@b.c", "pw"),
    ]) {
      await assert.rejects(call(), (error) => {
        assert.ok(error instanceof SyntaxError);
        assert.doesNotMatch(error.message, /secret/);
        return true;
      });
    }
  });

  test("401, renewal, 401 fails with 401 after one refresh and two calls", async () => {
    const storage = signedIn();
    proxy = scriptFetch(({ path }) =>
      path === "/api/auth/refresh"
        ? reply(200, { token: "access-2", refresh_token: "refresh-2" })
        : reply(401, { error: "Token revoked" }),
    );
    const client = createClient({ baseUrl: BASE, storage });
    await assert.rejects(client.invoke("get_balance", {}), {
      name: "ProxyError",
      status: 401,
      message: "Token revoked",
    });
    assert.equal(proxy.to("/api/auth/refresh").length, 1);
    const calls = proxy.to("/api/capability");
    assert.deepEqual(
      calls.map((r) => r.headers.authorization),
      ["Bearer access-1", "Bearer access-2"],
    );
  });

  test("a 401 whose renewal is refused fails after one call and clears the session", async () => {
    const storage = signedIn();
    proxy = scriptFetch(({ path }) =>
      path === "/api/auth/refresh"
        ? reply(401, { error: "Invalid refresh token" })
        : reply(401, { error: "Expired" }),
    );
    const client = createClient({ baseUrl: BASE, storage });
    await assert.rejects(client.invoke("get_balance", {}), { status: 401, message: "Expired" });
    assert.equal(proxy.to("/api/capability").length, 1);
    assert.equal(client.auth.getToken(), null);
  });

  test("concurrent 401s share one renewal and all succeed on their retry", async () => {
    const storage = signedIn();
    let refreshes = 0;
    proxy = scriptFetch(async ({ path, headers }) => {
      if (path === "/api/auth/refresh") {
        refreshes += 1;
        await new Promise((resolve) => setTimeout(resolve, 10));
        return reply(200, {
          token: `access-${refreshes + 1}`,
          refresh_token: `refresh-${refreshes + 1}`,
        });
      }
      return headers.authorization === "Bearer access-1"
        ? reply(401, { error: "Expired" })
        : reply(200, { ok: headers.authorization });
    });
    // Clients built separately over one storage, as pages build them.
    const results = await Promise.all(
      Array.from({ length: 5 }, () =>
        createClient({ baseUrl: BASE, storage }).invoke("get_balance", {}),
      ),
    );
    assert.equal(proxy.to("/api/auth/refresh").length, 1);
    assert.deepEqual(
      results.map((r) => r.ok),
      Array(5).fill("Bearer access-2"),
    );
    assert.equal(storage.getItem("tvn_refresh_token"), "refresh-2");
  });

  test("a 401 arriving after another call already renewed retries without a second renewal", async () => {
    const storage = signedIn();
    let releaseSlowCall;
    const slowCallAnswered = new Promise((resolve) => (releaseSlowCall = resolve));
    proxy = scriptFetch(async ({ path, headers, body }) => {
      if (path === "/api/auth/refresh")
        return reply(200, { token: "access-2", refresh_token: "refresh-2" });
      if (body.capability === "slow") await slowCallAnswered;
      return headers.authorization === "Bearer access-1"
        ? reply(401, {})
        : reply(200, { ok: true });
    });
    const client = createClient({ baseUrl: BASE, storage });
    const slow = client.invoke("slow", {});
    await client.invoke("fast", {});
    releaseSlowCall();
    assert.deepEqual(await slow, { ok: true });
    assert.equal(proxy.to("/api/auth/refresh").length, 1);
  });
});

describe("signed calls", () => {
  test("sign the canonical text with the stored key, again on the retry", async () => {
    const storage = signedIn();
    const client = createClient({ baseUrl: BASE, storage });
    await client.keys.generate();
    proxy = scriptFetch(({ path, headers }) => {
      if (path === "/api/auth/refresh") return reply(200, { token: "access-2" });
      return headers.authorization === "Bearer access-1" ? reply(401, {}) : reply(200, {});
    });
    const payload = { external_id: "item_abc123" };
    await client.invoke("verify_income", payload, { sign: true });

    const calls = proxy.to("/api/capability");
    assert.equal(calls.length, 2);
    const publicKey = await client.keys.publicKey();
    assert.equal(Buffer.from(publicKey, "base64").length, 32);
    const verifier = await crypto.subtle.importKey(
      "raw",
      Buffer.from(publicKey, "base64"),
      { name: "Ed25519" },
      false,
      ["verify"],
    );
    const canonical = new TextEncoder().encode('verify_income:{"external_id":"item_abc123"}');
    for (const { body } of calls) {
      assert.deepEqual(body.payload, payload);
      assert.equal(body.signature.algorithm, "ed25519");
      assert.equal(body.signature.public_key, publicKey);
      const signature = Buffer.from(body.signature.value, "base64");
      assert.equal(signature.length, 64);
      assert.ok(await crypto.subtle.verify({ name: "Ed25519" }, verifier, signature, canonical));
    }
  });

  test("keys report their absence and a signed call without keys sends nothing", async () => {
    proxy = scriptFetch(() => assert.fail("no request expected"));
    const storage = signedIn();
    const { keys, invoke } = createClient({ baseUrl: BASE, storage });
    await keys.generate();
    const stored = JSON.parse(storage.getItem("tvn_keypair"));
    assert.deepEqual(
      [stored.privateJwk.crv, typeof stored.privateJwk.d, stored.publicJwk.d],
      ["Ed25519", "string", undefined],
    );
    assert.equal(keys.exists(), true);

    await keys.clear();
    assert.equal(storage.getItem("tvn_keypair"), "");
    assert.equal(keys.exists(), false);
    assert.equal(await keys.publicKey(), null);
    const missing = { message: "No keypair found. Call keys.generate() first." };
    await assert.rejects(keys.sign("x"), missing);
    await assert.rejects(invoke("verify_income", {}, { sign: true }), missing);
    assert.equal(proxy.requests.length, 0);
  });
});

describe("quotes and usage", () => {
  test("quote encodes the name and has no renewal of its own", async () => {
    proxy = scriptFetch(({ path }) =>
      path === "/api/capability/quote"
        ? reply(401, { error: "Expired", code: "token_expired" })
        : assert.fail(path),
    );
    const client = createClient({ baseUrl: BASE, storage: signedIn() });
    await assert.rejects(client.quote("sync transactions&x"), {
      status: 401,
      message: "Expired",
      code: null,
    });
    assert.equal(proxy.requests[0].search, "?capability=sync%20transactions%26x");
    assert.equal(proxy.requests[0].headers.authorization, "Bearer access-1");
  });

  test("quote passes the figures through", async () => {
    const figures = {
      raw_cost_cents: 0.5,
      markup_cents: 0.25,
      total_charged_cents: 0.75,
      capability: "sync_transactions",
    };
    proxy = scriptFetch(() => reply(200, figures));
    assert.deepEqual(
      await createClient({ baseUrl: BASE, storage: signedIn() }).quote("sync_transactions"),
      figures,
    );
  });

  const logCases = [
    [{ page: 2, status: null }, "?page=2"],
    [{}, ""],
    [undefined, ""],
    [
      { capability: "get_accounts", provider: undefined, start_date: "2024-05-01", page: 1 },
      "?capability=get_accounts&start_date=2024-05-01&page=1",
    ],
    [{ status: "error & more" }, "?status=error+%26+more"],
  ];
  for (const [filters, search] of logCases) {
    test(`usage.log(${JSON.stringify(filters)}) asks for "/api/usage/log${search}"`, async () => {
      proxy = scriptFetch(() => reply(200, { records: [], total: 0, page: 1, pages: 0 }));
      await createClient({ baseUrl: BASE, storage: signedIn() }).usage.log(filters);
      assert.equal(proxy.requests[0].url, `${BASE}/api/usage/log${search}`);
    });
  }

  test("usage failures carry the proxy's message and no code", async () => {
    proxy = scriptFetch(() => reply(403, { error: "Forbidden here", code: "nope" }));
    await assert.rejects(createClient({ baseUrl: BASE, storage: signedIn() }).usage.summary(), {
      name: "ProxyError",
      status: 403,
      message: "Forbidden here",
      code: null,
    });
  });
});

test("createClient needs a base URL", () => {
  assert.throws(() => createClient({ storage: new MemoryStorage() }), TypeError);
});

function statusTextOf(status) {
  return {
    401: "Unauthorized",
    402: "Payment Required",
    403: "Forbidden",
    422: "Unprocessable Entity",
    500: "Internal Server Error",
    503: "Service Unavailable",
  }[status];
}
