// The sign-in page in a DOM: tabs, busy states, messages and storing the
// session.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, mock, test } from "node:test";
import { installDom, settle, uninstallDom } from "../support/dom.mjs";
import { hostDouble } from "../support/host-bindings-double.mjs";
import { newPage } from "../support/page.mjs";
import { DEFAULT_PROXY_BASE_URL } from "../support/staged/build_config.js";
import { inAnHour, jwt, reply, scriptFetch, setDesktop } from "./support/fakes.mjs";

const PAGE = readFileSync(new URL("../../public/auth.html", import.meta.url), "utf8");
const BASE = "http://proxy.test";

let proxy;
// Pages the page asked to load; jsdom loads none.
let loaded;
beforeEach(() => {
  hostDouble.reset();
  mock.method(console, "warn", () => {});
});
afterEach(() => {
  proxy?.restore();
  proxy = null;
  mock.restoreAll();
  setDesktop(false);
  uninstallDom();
});

async function openPage({ html = PAGE, baseUrl = BASE, desktop = false } = {}) {
  installDom({ url: "http://app.test/auth.html", html });
  loaded = [];
  const fakeLocation = { pathname: "/auth.html", assign: (url) => loaded.push(url) };
  Object.defineProperty(globalThis, "location", { configurable: true, get: () => fakeLocation });
  if (baseUrl) localStorage.setItem("tvn_base_url", baseUrl);
  if (desktop) setDesktop(true);
  await newPage().import("js/auth_page.js");
  return document;
}

const $ = (id) => document.getElementById(id);
const visible = (id) => !$(id).classList.contains("hidden");

function fill(values) {
  for (const [id, value] of Object.entries(values)) $(id).value = value;
}

async function until(condition) {
  for (let i = 0; i < 200 && !condition(); i++) await settle(1);
  assert.ok(condition(), "condition not reached");
}

async function signIn(answer, { email = "a@example.com", password = "pw" } = {}) {
  proxy = scriptFetch(answer);
  fill({ "login-email": email, "login-password": password });
  $("login-form").requestSubmit();
  await until(() => !$("login-submit").disabled || loaded.length > 0);
}

describe("layout", () => {
  test("tabs switch panels and the reset tab appears when asked for", async () => {
    await openPage();
    assert.equal(document.title, "Quenfold — Sign In");
    assert.deepEqual(
      [visible("tab-login"), visible("tab-register"), visible("tab-reset")],
      [true, true, false],
    );
    assert.deepEqual([visible("panel-login"), visible("panel-register")], [true, false]);

    $("tab-register").click();
    assert.deepEqual([visible("panel-login"), visible("panel-register")], [false, true]);
    assert.equal($("tab-register").getAttribute("aria-selected"), "true");
    assert.equal($("tab-login").getAttribute("aria-selected"), "false");

    $("tab-login").click();
    $("forgot-password").click();
    assert.deepEqual(
      [visible("tab-reset"), visible("panel-reset"), visible("panel-login")],
      [true, true, false],
    );
    $("tab-login").click();
    assert.equal(visible("tab-reset"), true, "the reset tab stays once shown");
  });

  test("a deployed base URL is stored, the placeholder is not", async () => {
    await openPage({ baseUrl: "" });
    assert.equal(localStorage.getItem("tvn_base_url"), null);

    const deployed = PAGE.replace("__PROXY_BASE_URL__", "https://proxy.example");
    await openPage({ html: deployed, baseUrl: "" });
    assert.equal(localStorage.getItem("tvn_base_url"), "https://proxy.example");
  });
});

describe("sign in", () => {
  test("shows the busy state, stores the session and enters the program", async () => {
    await openPage();
    const token = jwt({ exp: inAnHour(), actor_id: 9 });
    let answer;
    proxy = scriptFetch(() => new Promise((resolve) => (answer = resolve)));
    fill({ "login-email": "a@example.com", "login-password": "pw" });
    $("login-form").requestSubmit();
    await until(() => answer);
    assert.equal($("login-submit").disabled, true);
    assert.equal($("login-submit").textContent, "Please wait…");

    answer(reply(200, { token, refresh_token: "r1" }));
    await until(() => loaded.length > 0);
    assert.deepEqual(loaded, ["/"]);
    const [request] = proxy.requests;
    assert.equal(request.url, `${BASE}/api/auth/login`);
    assert.deepEqual(request.body, { email: "a@example.com", password: "pw" });
    assert.equal(request.headers.accept, "application/json");
    assert.equal(request.headers["content-type"], "application/json");
    assert.equal(localStorage.getItem("tvn_token"), token);
    assert.equal(localStorage.getItem("tvn_user"), '{"id":9}');
  });

  const failures = [
    [
      "the proxy's error",
      () => reply(401, { error: "Invalid email or password" }),
      "Invalid email or password",
    ],
    ["a 500 without JSON", () => reply(500, "<h1>down</h1>"), "Error 500"],
    ["the request failure", () => Promise.reject(new TypeError("Load failed")), "Load failed"],
    [
      "a success without token",
      () => reply(200, {}),
      "The proxy answered without an access token.",
    ],
  ];
  for (const [name, answer, message] of failures) {
    test(`failing shows ${name} and gives the button back`, async () => {
      await openPage();
      await signIn(answer);
      assert.equal($("login-error").textContent, message);
      assert.equal(visible("login-error"), true);
      assert.deepEqual(
        [$("login-submit").disabled, $("login-submit").textContent.trim()],
        [false, "Sign In"],
      );
      assert.deepEqual(loaded, []);
      assert.equal(localStorage.getItem("tvn_token"), null);

      await signIn(() => Promise.reject(new TypeError("still down")));
      assert.equal(
        $("login-error").textContent,
        "still down",
        "each submission replaces the message",
      );
    });
  }

  test("without any proxy URL nothing is sent", async () => {
    await openPage({ baseUrl: "" });
    await signIn(() => assert.fail("no request expected"));
    assert.equal($("login-error").textContent, "Proxy URL not configured.");
    assert.equal(proxy.requests.length, 0);
  });

  test("on the desktop both tokens reach auth.json before the page is left", async () => {
    writeFileSync(
      join(hostDouble.dir, "auth.json"),
      '{"tvn_refresh_token":"older","tvn_keypair":"k"}',
    );
    await openPage({ desktop: true, baseUrl: "" });
    const token = jwt({ exp: inAnHour(), actor_id: 3 });
    await signIn(() => reply(200, { token, refresh_token: "r1" }));
    assert.equal(proxy.requests[0].url, `${DEFAULT_PROXY_BASE_URL}/api/auth/login`);
    assert.deepEqual(loaded, ["/"]);
    const session = JSON.parse(readFileSync(join(hostDouble.dir, "auth.json"), "utf8"));
    assert.deepEqual(session, { tvn_refresh_token: "r1", tvn_keypair: "k", tvn_token: token });
    assert.equal(localStorage.getItem("tvn_token"), null, "no copy outside the session file");
    assert.equal(localStorage.getItem("tvn_user"), '{"id":3}');
  });

  test("on the desktop a response without refresh token keeps the stored one", async () => {
    writeFileSync(
      join(hostDouble.dir, "auth.json"),
      '{"tvn_token":"old","tvn_refresh_token":"older"}',
    );
    await openPage({ desktop: true });
    await signIn(() => reply(200, { token: "not-a-jwt" }));
    const session = JSON.parse(readFileSync(join(hostDouble.dir, "auth.json"), "utf8"));
    assert.deepEqual(session, { tvn_token: "not-a-jwt", tvn_refresh_token: "older" });
    assert.equal(localStorage.getItem("tvn_user"), "{}");
  });
});

describe("register", () => {
  test("different passwords send nothing", async () => {
    await openPage();
    proxy = scriptFetch(() => assert.fail("no request expected"));
    $("tab-register").click();
    fill({
      "register-email": "a@b.c",
      "register-password": "one",
      "register-password-confirmation": "two",
    });
    $("register-form").requestSubmit();
    await settle();
    assert.equal($("register-error").textContent, "Passwords do not match.");
    assert.equal(proxy.requests.length, 0);
  });

  test("sends all three fields and shows the proxy's list of errors", async () => {
    await openPage();
    proxy = scriptFetch(() =>
      reply(422, { errors: ["Email has already been taken", "Password is too short"] }),
    );
    fill({
      "register-email": "a@b.c",
      "register-password": "pw",
      "register-password-confirmation": "pw",
    });
    $("register-form").requestSubmit();
    await until(() => visible("register-error"));
    assert.deepEqual(proxy.requests[0].body, {
      email: "a@b.c",
      password: "pw",
      password_confirmation: "pw",
    });
    assert.equal(
      $("register-error").textContent,
      "Email has already been taken, Password is too short",
    );
    assert.equal($("register-submit").textContent.trim(), "Create Account");
  });
});

describe("reset", () => {
  const cases = [
    [
      "success",
      () => reply(200, { message: "ok" }),
      "reset-success",
      "Reset link sent — check your email.",
    ],
    [
      "failure",
      () => reply(429, { error: "Too many requests" }),
      "reset-error",
      "Too many requests",
    ],
  ];
  for (const [name, answer, box, message] of cases) {
    test(`${name} shows "${message}" and stays on the page`, async () => {
      await openPage();
      $("forgot-password").click();
      proxy = scriptFetch(answer);
      fill({ "reset-email": "a@b.c" });
      $("reset-form").requestSubmit();
      await until(() => !$("reset-submit").disabled);
      assert.equal(proxy.requests[0].url, `${BASE}/api/auth/forgot_password`);
      assert.deepEqual(proxy.requests[0].body, { email: "a@b.c" });
      assert.equal($(box).textContent, message);
      assert.equal(visible(box), true);
      assert.equal(visible(box === "reset-success" ? "reset-error" : "reset-success"), false);
      assert.equal($("reset-submit").textContent.trim(), "Send Reset Link");
      assert.deepEqual(loaded, []);
    });
  }
});
