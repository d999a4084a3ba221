// The session gate: token validity and the silent restore at launch, and
// renewals when two windows share the session file.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, mock, test } from "node:test";
import { hostDouble } from "../support/host-bindings-double.mjs";
import { newPage } from "../support/page.mjs";
import { DEFAULT_PROXY_BASE_URL } from "../support/staged/build_config.js";
import { inAnHour, jwt, MemoryStorage, reply, scriptFetch, setDesktop } from "./support/fakes.mjs";

const { isTokenValid } = await newPage().import("js/session_restore.js");
const { decodeJwtClaims, userRecordOf } = await newPage().import("js/jwt_claims.js");

const now = () => Math.floor(Date.now() / 1000);

describe("isTokenValid", () => {
  const cases = [
    ["a token expiring in an hour", () => jwt({ exp: inAnHour() }), true],
    ["a token that expired a second ago", () => jwt({ exp: now() - 1 }), false],
    ["a token without exp", () => jwt({ actor_id: 7 }), false],
    ["a token whose exp is text", () => jwt({ exp: String(inAnHour()) }), false],
    ["a single segment", () => "eyJleHAiOjF9", false],
    ["garbage claims", () => "a.%%%.c", false],
    ["an empty string", () => "", false],
    ["null", () => null, false],
  ];
  for (const [name, token, valid] of cases) {
    test(`${name} is ${valid ? "" : "not "}valid`, () =>
      assert.equal(isTokenValid(token()), valid));
  }

  test("a token expiring exactly now is not valid", () => {
    const exp = now() + 60;
    try {
      mock.timers.enable({ apis: ["Date"], now: exp * 1000 });
      assert.equal(isTokenValid(jwt({ exp })), false);
      mock.timers.reset();
      mock.timers.enable({ apis: ["Date"], now: exp * 1000 - 1 });
      assert.equal(isTokenValid(jwt({ exp })), true);
    } finally {
      mock.timers.reset();
    }
  });

  test("claims using the base64url characters - and _ decode", () => {
    // "?>" and "??" encode to "Pz4" and "Pz8" in base64, "Pz4"/"Pz8" → with
    // url-safe characters these strings produce "-" and "_" in the segment.
    const claims = { exp: inAnHour(), actor_id: 42, note: "ÿ?>>~~~?" };
    const segment = Buffer.from(JSON.stringify(claims)).toString("base64url");
    assert.match(segment, /[-_]/);
    assert.deepEqual(decodeJwtClaims(`h.${segment}.s`), claims);
  });
});

describe("userRecordOf", () => {
  const cases = [
    ["a numeric actor_id", jwt({ actor_id: 42 }), '{"id":42}'],
    ["a text actor_id", jwt({ actor_id: "u-7" }), '{"id":"u-7"}'],
    ["no actor_id", jwt({ exp: inAnHour() }), "{}"],
    ["a null actor_id", jwt({ actor_id: null }), "{}"],
    ["a token that cannot be decoded", "not-a-jwt", null],
  ];
  for (const [name, token, record] of cases) {
    test(`${name} gives ${record}`, () => assert.equal(userRecordOf(token), record));
  }
});

describe("restoreDesktopSession", () => {
  let proxy;
  beforeEach(() => {
    hostDouble.reset();
    globalThis.localStorage = new MemoryStorage({ tvn_user: '{"id":1}' });
    mock.method(console, "warn", () => {});
  });
  afterEach(() => {
    proxy?.restore();
    mock.restoreAll();
    delete globalThis.localStorage;
  });

  const sessionFile = () => join(hostDouble.dir, "auth.json");
  const writeSession = (session) => writeFileSync(sessionFile(), JSON.stringify(session));
  const readSession = () => JSON.parse(readFileSync(sessionFile(), "utf8"));
  const restore = async () =>
    (await newPage().import("js/session_restore.js")).restoreDesktopSession();

  test("a live token needs no request", async () => {
    writeSession({ tvn_token: jwt({ exp: inAnHour() }), tvn_refresh_token: "r1" });
    proxy = scriptFetch(() => assert.fail("no request expected"));
    await restore();
    assert.equal(proxy.requests.length, 0);
  });

  test("first launch: no file, no request, no warning", async () => {
    proxy = scriptFetch(() => assert.fail("no request expected"));
    await restore();
    assert.equal(proxy.requests.length, 0);
    assert.equal(console.warn.mock.callCount(), 0);
  });

  test("an expired token is renewed into the file and tvn_user", async () => {
    const fresh = jwt({ exp: inAnHour(), actor_id: 42 });
    writeSession({ tvn_token: jwt({ exp: now() - 10, actor_id: 42 }), tvn_refresh_token: "r1" });
    proxy = scriptFetch(() => reply(200, { token: fresh, refresh_token: "r2" }));
    await restore();
    assert.equal(proxy.requests[0].url, `${DEFAULT_PROXY_BASE_URL}/api/auth/refresh`);
    assert.deepEqual(proxy.requests[0].body, { refresh_token: "r1" });
    assert.deepEqual(readSession(), { tvn_token: fresh, tvn_refresh_token: "r2" });
    assert.equal(localStorage.getItem("tvn_user"), '{"id":42}');
  });

  test("a renewed token without actor_id gives an empty user record", async () => {
    writeSession({ tvn_token: "", tvn_refresh_token: "r1" });
    localStorage.setItem("tvn_base_url", "http://other.test");
    proxy = scriptFetch(() => reply(200, { token: jwt({ exp: inAnHour() }) }));
    await restore();
    assert.equal(proxy.requests[0].url, "http://other.test/api/auth/refresh");
    assert.equal(localStorage.getItem("tvn_user"), "{}");
    assert.equal(readSession().tvn_refresh_token, "r1");
  });

  const failures = [
    [
      "a revoked refresh token clears both tokens",
      () => reply(401, { error: "revoked" }),
      { tvn_token: "", tvn_refresh_token: "" },
    ],
    [
      "an unreachable proxy leaves the tokens",
      () => Promise.reject(new TypeError("fetch failed")),
      null,
    ],
  ];
  for (const [name, answer, expected] of failures) {
    test(name, async () => {
      const session = { tvn_token: jwt({ exp: now() - 10 }), tvn_refresh_token: "r1" };
      writeSession(session);
      proxy = scriptFetch(answer);
      await restore();
      assert.deepEqual(readSession(), expected ?? session);
      assert.equal(localStorage.getItem("tvn_user"), '{"id":1}');
    });
  }
});

describe("renewal with two windows", () => {
  let proxy;
  beforeEach(() => {
    hostDouble.reset();
    setDesktop(true);
  });
  afterEach(() => {
    proxy?.restore();
    setDesktop(false);
  });

  async function openWindow() {
    const page = newPage();
    const { hydrate } = await page.import("js/auth_store_desktop.js");
    await hydrate();
    const { createClient } = await page.import("js/proxy_client.js");
    return createClient({
      baseUrl: "http://proxy.test",
      onUnauthorized: () => assert.fail("signed out"),
    });
  }

  test("a window whose token the other window renewed uses the new one without renewing", async () => {
    const t2 = jwt({ exp: inAnHour(), n: 2 });
    writeFileSync(join(hostDouble.dir, "auth.json"), '{"tvn_token":"t1","tvn_refresh_token":"r1"}');
    const main = await openWindow();
    const linkWindow = await openWindow();
    proxy = scriptFetch(({ path, headers }) => {
      if (path === "/api/auth/refresh") return reply(200, { token: t2, refresh_token: "r2" });
      return headers.authorization === `Bearer ${t2}` ? reply(200, { ok: true }) : reply(401, {});
    });

    await linkWindow.invoke("link_session", {});
    assert.deepEqual(await main.invoke("get_balance", {}), { ok: true });
    assert.equal(proxy.to("/api/auth/refresh").length, 1);
  });

  test("a renewal uses the refresh token the other window stored last", async () => {
    writeFileSync(join(hostDouble.dir, "auth.json"), '{"tvn_token":"t1","tvn_refresh_token":"r1"}');
    const main = await openWindow();
    const linkWindow = await openWindow();
    // The proxy accepts only the access token it issued last, and each
    // refresh token once. The tokens it issues carry an expiry already past,
    // as if a while went by after each renewal.
    let access = null;
    const usable = new Set(["r1"]);
    let issued = 1;
    proxy = scriptFetch(({ path, headers, body }) => {
      if (path === "/api/auth/refresh") {
        if (!usable.delete(body.refresh_token)) return reply(401, { error: "reused" });
        issued += 1;
        access = jwt({ exp: now() - 1, n: issued });
        usable.add(`r${issued}`);
        return reply(200, { token: access, refresh_token: `r${issued}` });
      }
      return headers.authorization === `Bearer ${access}`
        ? reply(200, { ok: issued })
        : reply(401, {});
    });

    assert.deepEqual(await linkWindow.invoke("link_session", {}), { ok: 2 });
    assert.deepEqual(await main.invoke("get_balance", {}), { ok: 3 });
    const refreshes = proxy.to("/api/auth/refresh").map((r) => r.body.refresh_token);
    assert.deepEqual(refreshes, ["r1", "r2"]);
  });
});
