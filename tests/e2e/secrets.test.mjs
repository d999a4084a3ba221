// The password and the tokens stay secret: with the host's debug log on, a
// user signs in through the page, the session is renewed at launch, a bank is
// linked (and a redirecting bank handed to the browser), the accounts are
// synced and the data exported; then every line the program, its pages and
// the proxy printed, and every file in the test's home, is searched for each
// secret. Each may appear only in the session file and in the one hand-off
// URL the link window gives the browser. Secrets are never printed: failures
// name the secret's kind and the place.
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";
import { after, before, describe, test } from "node:test";

import {
  newAccount,
  sandboxMissing,
  startSandbox,
} from "../../client/test/proxy/support/sandbox.mjs";
import { LOCAL_SERVER, makeDirs, startApp, waitFor } from "./support/app.mjs";
import { accessToken } from "./support/session.mjs";
import { textOf, visit, waitForShell } from "./support/page_helpers.mjs";

// An access token whose expiry has passed (and whose signature the proxy
// refuses as well): what a page holds after a long pause.
const expiredToken = () => accessToken({ expiresIn: -60 });

// Every file below `dir`, with its path.
function filesBelow(dir) {
  const found = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) found.push(...filesBelow(path));
    else if (entry.isFile()) found.push(path);
  }
  return found;
}

// The forms a secret could take in a file or a log: its text in UTF-8 and
// UTF-16 (how web storage keeps text), and inside base64 or base64url text
// (how files cross the bridge), at each of the three alignments, less the
// characters that depend on the bytes around it.
function formsOf(secret) {
  const forms = [Buffer.from(secret, "utf8"), Buffer.from(secret, "utf16le")];
  for (let shift = 0; shift < 3; shift++) {
    const encoded = Buffer.concat([Buffer.alloc(shift), Buffer.from(secret)]).toString("base64");
    const core = encoded.slice(shift === 0 ? 0 : 4, -4);
    forms.push(Buffer.from(core), Buffer.from(core.replaceAll("+", "-").replaceAll("/", "_")));
  }
  return forms;
}
const holds = (bytes, secret) => formsOf(secret).some((form) => bytes.includes(form));

describe("secrets stay secret", { skip: sandboxMissing }, () => {
  let sandbox;
  let app;
  let mainHandle;
  // kind -> values seen: "password", "access token", "refresh token".
  const secrets = new Map([
    ["password", new Set()],
    ["access token", new Set()],
    ["refresh token", new Set()],
  ]);
  const { email } = newAccount();
  const password = `Pw${randomBytes(12).toString("hex")}`;
  secrets.get("password").add(password);

  const session = () => app.session;
  const readSession = () => JSON.parse(app.readAppDataFile("auth.json").toString("utf8"));
  // Notes the tokens the session file holds now.
  function noteTokens() {
    const { tvn_token: token, tvn_refresh_token: refresh } = readSession();
    if (token) secrets.get("access token").add(token);
    if (refresh) secrets.get("refresh token").add(refresh);
    return { token, refresh };
  }

  before(async () => {
    sandbox = await startSandbox();
    const registered = await fetch(`${sandbox.baseUrl}/api/auth/register`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email, password, password_confirmation: password }),
    });
    assert.equal(registered.status, 201);
    const pair = await registered.json();
    secrets.get("access token").add(pair.token);
    secrets.get("refresh token").add(pair.refresh_token);
    app = await startApp({ dirs: makeDirs(), env: { QUENFOLD_LOG: "debug" } });
    // An in-app navigation, as a click on a link makes (for visit()).
    app.go = (path) =>
      app.session.execute("import('/js/router.js').then((m) => m.navigate(arguments[0]))", [path]);
    await session().execute("localStorage.setItem('tvn_base_url', arguments[0]);", [
      sandbox.baseUrl,
    ]);
    mainHandle = await session().windowHandle();
  });
  after(async () => {
    await app?.stop();
    await sandbox?.stop();
  });

  test("signing in through the page stores the tokens in an owner-only session file", async () => {
    await session().navigate("quenfold-app://localhost/auth.html");
    await app.waitForPage();
    await session().click(await session().find("#tab-login"));
    await session().type(await session().find("#login-email"), email);
    await session().type(await session().find("#login-password"), password);
    await session().click(await session().find("#login-submit"));
    await waitForShell(app);
    noteTokens();
    assert.equal(statSync(app.appDataPath("auth.json")).mode & 0o777, 0o600);
  });

  test("an expired access token is renewed at launch", async () => {
    const { refresh } = noteTokens();
    writeFileSync(
      app.appDataPath("auth.json"),
      JSON.stringify({ tvn_token: expiredToken(), tvn_refresh_token: refresh }),
    );
    await app.restart();
    await waitForShell(app);
    assert.equal(sandbox.requests("/api/auth/refresh"), 1);
    assert.notEqual(noteTokens().refresh, refresh, "the refresh token rotated");
    mainHandle = await session().windowHandle();
  });

  // Opens the link window from "/banks/link" and clicks the widget's button
  // for `bank`; the driver then goes back to the main window.
  async function linkThrough(bank) {
    await session().switchToWindow(mainHandle);
    await visit(app, "/banks/link", "#plaid-status");
    const handles = await waitFor(
      async () => {
        const all = await session().windowHandles();
        return all.length === 2 && all;
      },
      { message: "the link window" },
    );
    await session().switchToWindow(handles.find((h) => h !== mainHandle));
    await session().switchToFrame(
      await app.waitForElement("iframe[id^=plaid-link-iframe]", { timeout: 30000 }),
    );
    await waitFor(
      () =>
        session().execute(
          "return [...document.querySelectorAll('button')].some((b) => b.textContent === arguments[0])",
          [bank],
        ),
      { timeout: 30000, message: `the button ${bank}` },
    );
    await session().execute(
      "const b = [...document.querySelectorAll('button')].find((b) => b.textContent === arguments[0]); setTimeout(() => b.click(), 100);",
      [bank],
    );
    await session().switchToWindow(mainHandle);
    await waitFor(async () => (await session().windowHandles()).length === 1, {
      timeout: 30000,
      message: "the link window to close",
    });
  }

  test("a bank is linked in the link window, and a redirecting bank is handed to the browser", async () => {
    await linkThrough("Larkspur Community Bank");
    await waitFor(
      async () => (await session().execute("return location.pathname")) === "/accounts",
    );
    await app.waitForElement("[data-controller=plaid-sync]");
    const items = await app.call(
      "h.SqlDatabase.load('sqlite:quenfold.db').then((db) => db.select('SELECT access_token FROM plaid_items'))",
    );
    // The bank's own credential stays with the proxy.
    assert.deepEqual(items, { ok: true, value: [{ access_token: "proxy" }] });

    await linkThrough("Meridian Peaks Bank");
    const handOffs = app.openedUrls();
    assert.equal(handOffs.length, 1);
    assert.ok(handOffs[0].startsWith(`${LOCAL_SERVER}/plaid_link_window.html?token=link-`));
    noteTokens();
  });

  test("Sync All brings the bank's transactions", async () => {
    await visit(app, "/accounts", "[data-controller=plaid-sync]");
    await session().execute(
      "window.__beforeSync = true; [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Sync All').click();",
    );
    await session().click(
      await app.waitForElement("[data-capability-confirm] [data-answer=confirm]"),
    );
    await waitFor(
      async () =>
        (await session().execute("return !window.__beforeSync && location.pathname")) ===
        "/accounts",
      { timeout: 120000, message: "the reload after the sync" },
    );
    await waitForShell(app);
    const counted = await app.call(
      "h.SqlDatabase.load('sqlite:quenfold.db').then((db) => db.select('SELECT COUNT(*) AS n FROM transactions'))",
    );
    assert.ok(counted.value[0].n > 0, "transactions arrived");
  });

  test("the data export lands in the download directory", async () => {
    await visit(app, "/data", "#data-download-btn");
    await session().click(await session().find("#data-download-btn"));
    await waitFor(() => readdirSync(app.dirs.downloads).includes("quenfold.sqlite3"), {
      message: "the download",
    });
    await waitFor(async () => (await textOf(app, "#data-download-btn")) !== null);
  });

  test("50 capability calls made together with an expired access token renew it once", async () => {
    const renewals = sandbox.requests("/api/auth/refresh");
    const calls = sandbox.requests("/api/capability");
    // Quotes and usage reads renew the same way; a few go along.
    const r = await session().evaluate(
      `Promise.all([import("/js/auth_store_desktop.js"), import("/js/proxy_client.js")]).then(
        async ([{ authStoreDesktop }, { createClient }]) => {
          await authStoreDesktop.setItem("tvn_token", arguments[0]);
          const client = createClient();
          const results = await Promise.allSettled([
            ...Array.from({ length: 50 }, () => client.invoke("get_balance", {})),
            ...Array.from({ length: 5 }, () => client.quote("sync_transactions")),
            ...Array.from({ length: 5 }, () => client.usage.summary()),
          ]);
          return results.map((r) => (r.status === "fulfilled" ? "ok" : r.reason.message));
        })`,
      [expiredToken()],
    );
    assert.equal(r.ok, true, r.error);
    assert.deepEqual(r.value, Array(60).fill("ok"));
    assert.equal(sandbox.requests("/api/auth/refresh") - renewals, 1);
    assert.equal(
      sandbox.requests("/api/capability") - calls,
      100,
      "each call once, then its retry",
    );
    noteTokens();
  });

  test("no secret appears anywhere but the session file and the one hand-off URL", async () => {
    // Let the pages' last writes land before the files are read.
    await app.quit();
    const places = [
      ["the program's output and console messages", Buffer.from(app.output)],
      ["the proxy's log", Buffer.from(sandbox.output())],
    ];
    const sessionFile = app.appDataPath("auth.json");
    for (const file of filesBelow(app.dirs.home)) {
      if (file === sessionFile || file === app.dirs.opened) continue;
      places.push([relative(app.dirs.home, file), readFileSync(file)]);
    }
    assert.ok(
      places.some(([name]) => name.endsWith("quenfold.db")),
      "the database is searched",
    );
    assert.ok(
      places.some(([name]) => name.endsWith("quenfold.sqlite3")),
      "the export is searched",
    );
    assert.ok(app.output.includes("[db-desktop]"), "the pages' console messages are searched");

    const leaks = [];
    const find = (kind, found, where) => {
      for (const [name, bytes] of where) if (found(bytes)) leaks.push(`${kind} in ${name}`);
    };
    for (const [kind, values] of secrets) {
      for (const value of values) find(kind, (bytes) => holds(bytes, value), places);
    }
    // Tokens of the bank link, whose values the test never sees: a public
    // token (which the proxy trades for the bank's credential) nowhere; a
    // link token not in a log, the database or the download directory. (The
    // web view's cache may keep the widget's address, which carries one.)
    const matches = (pattern) => (bytes) =>
      pattern.test(bytes.toString("latin1")) || pattern.test(bytes.toString("utf16le"));
    find("a public token", matches(/public-sandbox-[0-9a-f]{16}/), places);
    const cacheDir = relative(app.dirs.home, app.dirs.cacheHome);
    find(
      "a link token",
      matches(/link-sandbox-[0-9a-f]{16}/),
      places.filter(([name]) => !name.startsWith(cacheDir + "/")),
    );
    assert.deepEqual([...new Set(leaks)], []);

    // The hand-off URL carries the access token of its moment, and nothing
    // but that one URL left the program.
    const [handOff] = app.openedUrls();
    const handed = new URL(handOff).searchParams.get("access_token");
    assert.ok(secrets.get("access token").has(handed), "the hand-off carries the access token");
    assert.equal(statSync(sessionFile).mode & 0o777, 0o600);
  });
});
