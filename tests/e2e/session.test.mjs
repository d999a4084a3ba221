// Signing in and staying signed in, with the real program and the real
// sandbox proxy (started here on a port of its own and chosen through Web
// Storage "tvn_base_url", which the program keeps across launches).
// Assertions on tokens compare without printing them.
import assert from "node:assert/strict";
import { chmodSync, statSync, writeFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";

import {
  newAccount,
  sandboxMissing,
  startSandbox,
} from "../../client/test/proxy/support/sandbox.mjs";
import { BUILTIN_ORIGIN, makeDirs, startApp, waitFor } from "./support/app.mjs";
import { accessToken } from "./support/session.mjs";

// An access token whose expiry has passed; the program never checks the
// signature, and the proxy is not asked to accept it.
const expiredToken = () => accessToken({ expiresIn: -60 });

describe("sign-in and session", { skip: sandboxMissing }, () => {
  let sandbox;
  let app;
  before(async () => {
    sandbox = await startSandbox();
    app = await startApp({ dirs: makeDirs() });
  });
  after(async () => {
    await app?.stop();
    await sandbox?.stop();
  });

  const session = () => app.session;
  const byId = (id) => session().find(`#${id}`);
  const textOf = async (id) => session().text(await byId(id));
  const readSession = () => JSON.parse(app.readAppDataFile("auth.json").toString("utf8"));
  const modeOfSession = () => statSync(app.appDataPath("auth.json")).mode & 0o777;
  const writeSession = (values) =>
    writeFileSync(app.appDataPath("auth.json"), JSON.stringify(values));

  async function fill(values) {
    for (const [id, text] of Object.entries(values)) {
      const field = await byId(id);
      await session().clear(field);
      await session().type(field, text);
    }
  }

  async function inTheProgram() {
    await waitFor(() => session().execute("return Boolean(document.getElementById('app-nav'));"), {
      message: "the program's shell",
    });
    assert.ok(!(await session().url()).includes("/auth.html"));
  }

  async function onSignInPage() {
    await waitFor(async () => (await session().url()) === `${BUILTIN_ORIGIN}/auth.html`, {
      message: "the sign-in page",
    });
    await app.waitForPage();
    assert.equal(await session().title(), "Quenfold — Sign In");
  }

  test("first launch shows the sign-in page", async () => {
    await onSignInPage();
    const defaultUrl = await session().evaluate(
      'import("/js/proxy_client.js").then((m) => m.resolveDesktopProxyBaseUrl())',
    );
    assert.deepEqual(defaultUrl, { ok: true, value: "http://127.0.0.1:47630" });
    await session().execute("localStorage.setItem('tvn_base_url', arguments[0]);", [
      sandbox.baseUrl,
    ]);
  });

  test('"Passwords do not match." sends nothing', async () => {
    await session().click(await byId("tab-register"));
    await fill({
      "register-email": newAccount().email,
      "register-password": "first password",
      "register-password-confirmation": "second password",
    });
    await session().click(await byId("register-submit"));
    await waitFor(async () => (await textOf("register-error")) === "Passwords do not match.");
    assert.equal(sandbox.requests("/api/auth/register"), 0);
  });

  test("a wrong password shows the proxy's message and gives Sign In back", async () => {
    const { email, password } = newAccount();
    const registered = await fetch(`${sandbox.baseUrl}/api/auth/register`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email, password, password_confirmation: password }),
    });
    assert.equal(registered.status, 201);
    const refused = await fetch(`${sandbox.baseUrl}/api/auth/login`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email, password: "not the password" }),
    });
    const { error: message } = await refused.json();

    await session().click(await byId("tab-login"));
    await fill({ "login-email": email, "login-password": "not the password" });
    await session().click(await byId("login-submit"));
    await waitFor(async () => (await textOf("login-error")) === message, {
      message: "the proxy's message",
    });
    const button = await byId("login-submit");
    assert.equal(await session().text(button), "Sign In");
    assert.equal(await session().property(button, "disabled"), false);
    assert.equal(app.appDataFileExists("auth.json"), false);
  });

  test("registering lands in the program with both tokens in an owner-only auth.json", async () => {
    const { email, password } = newAccount();
    await session().click(await byId("tab-register"));
    await fill({
      "register-email": email,
      "register-password": password,
      "register-password-confirmation": password,
    });
    await session().click(await byId("register-submit"));
    await inTheProgram();

    const stored = readSession();
    assert.ok(stored.tvn_token.split(".").length === 3);
    assert.ok(stored.tvn_refresh_token.length > 0);
    assert.equal(modeOfSession(), 0o600);
    const user = await session().execute("return JSON.parse(localStorage.getItem('tvn_user'));");
    assert.notEqual(user.id, undefined);
    const copied = await session().execute("return localStorage.getItem('tvn_token') !== null;");
    assert.equal(copied, false, "the access token stays in the owner-only file");
  });

  test("a relaunch needs no sign-in and no renewal", async () => {
    const before = readSession();
    await app.restart();
    await inTheProgram();
    assert.equal(sandbox.requests("/api/auth/refresh"), 0);
    assert.ok(JSON.stringify(readSession()) === JSON.stringify(before), "the session is unchanged");
  });

  test("an expired access token is renewed silently at launch", async () => {
    const { tvn_refresh_token: refreshToken } = readSession();
    writeSession({ tvn_token: expiredToken(), tvn_refresh_token: refreshToken });
    chmodSync(app.appDataPath("auth.json"), 0o644);

    await app.restart();
    await inTheProgram();
    assert.equal(sandbox.requests("/api/auth/refresh"), 1);
    const renewed = readSession();
    assert.ok(renewed.tvn_refresh_token !== refreshToken, "the refresh token rotated");
    const { exp } = JSON.parse(Buffer.from(renewed.tvn_token.split(".")[1], "base64url"));
    assert.ok(exp * 1000 > Date.now());
    assert.equal(modeOfSession(), 0o600, "the rewrite is owner-only again");
  });

  test("a revoked refresh token leads to the sign-in page and clears the session", async () => {
    const { tvn_token: token, tvn_refresh_token: refreshToken } = readSession();
    const loggedOut = await fetch(`${sandbox.baseUrl}/api/auth/logout`, {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
      body: JSON.stringify({ refresh_token: refreshToken }),
    });
    assert.equal(loggedOut.status, 200);
    writeSession({ tvn_token: expiredToken(), tvn_refresh_token: refreshToken });

    await app.restart();
    await onSignInPage();
    const cleared = readSession();
    assert.ok(
      cleared.tvn_token === "" && cleared.tvn_refresh_token === "",
      "both tokens are cleared",
    );
  });
});
