// The link page's state machine, in the program's link window and in the
// system browser, against a scripted widget and a scripted proxy.
import { test, beforeEach, afterEach, describe } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { installDom, uninstallDom } from "../support/dom.mjs";
import { hostDouble } from "../support/host-bindings-double.mjs";
import { newPage } from "../support/page.mjs";
import { reply, scriptFetch } from "../proxy/support/fakes.mjs";
import { decodeBase64Url } from "../../public/js/plaid_link_result.js";

const PAGE = "http://127.0.0.1:47629/plaid_link_window.html";
const SANDBOX = "http://sandbox.test:9";
const ACCESS = "access-token-of-the-user";
const accounts = [{ plaid_account_id: "a1", name: "Checking", mask: "0001" }];
const html = () =>
  '<p id="plaid-link-status">Opening bank connection…</p><p id="plaid-link-error" class="hidden"></p>';

let proxy;
let logs;
const originalError = console.error;

// Answers the bank capabilities; `override(capability, payload)` may answer first.
function bankProxy(override = () => null) {
  return scriptFetch(({ body }) => {
    const special = override(body.capability, body.payload);
    if (special) return special;
    if (body.capability === "link_session") return reply(200, { link_token: "link-sandbox-1" });
    if (body.capability === "exchange_token") return reply(200, { external_id: "ext-9" });
    if (body.capability === "get_accounts") return reply(200, { accounts });
    return reply(404, { error: "Unknown capability" });
  });
}

// A widget whose open() runs `script(config)`; remembers every config.
function scriptedWidget(script) {
  const configs = [];
  return {
    configs,
    load: async (src) => {
      configs.src = src;
      return {
        create(config) {
          configs.push(config);
          return { open: () => script(config), exit() {}, destroy() {} };
        },
      };
    },
  };
}

// `open`: the widget stays open (the user left for the bank's site), so the
// page's run is not awaited past the widget's start.
async function openPage({ url, desktop, widget, open = false }) {
  const dom = installDom({ url, html: `<!doctype html><html><body>${html()}</body></html>` });
  if (desktop) window.__quenfoldHost = {};
  const { runLinkPage } = await newPage().import("js/plaid_link_page.js");
  const run = runLinkPage({ loadWidget: widget.load });
  if (open) {
    for (let i = 0; i < 200 && widget.configs.length === 0; i++) {
      await new Promise((r) => setTimeout(r, 5));
    }
  } else {
    await run;
  }
  return {
    dom,
    status: () => document.getElementById("plaid-link-status").textContent,
    error: () => {
      const box = document.getElementById("plaid-link-error");
      return box.classList.contains("hidden") ? null : box.textContent;
    },
  };
}

beforeEach(() => {
  hostDouble.reset();
  writeFileSync(join(hostDouble.dir, "auth.json"), JSON.stringify({ tvn_token: ACCESS }));
  logs = [];
  console.error = (...parts) => logs.push(parts.join(" "));
});
afterEach(() => {
  console.error = originalError;
  proxy?.restore();
  uninstallDom();
});

const capabilities = () => proxy.requests.map((r) => r.body.capability);

describe("in the program's link window", () => {
  const desktopUrl = "http://localhost/plaid_link_window.html";

  test("a success is exchanged, its accounts fetched, sent to every window, and the window closes", async () => {
    proxy = bankProxy();
    const widget = scriptedWidget((c) =>
      c.onSuccess("public-sandbox-1", { institution: { name: "Larkspur Community Bank" } }),
    );
    const page = await openPage({ url: desktopUrl, desktop: true, widget });

    assert.deepEqual(capabilities(), ["link_session", "exchange_token", "get_accounts"]);
    const [link, exchange, fetch] = proxy.requests.map((r) => r.body.payload);
    assert.deepEqual(link, { products: ["transactions"], redirect_uri: PAGE });
    assert.deepEqual(exchange, {
      public_token: "public-sandbox-1",
      institution_name: "Larkspur Community Bank",
      item_type: "depository",
    });
    assert.deepEqual(fetch, { external_id: "ext-9" });
    assert.equal(proxy.requests[0].headers.authorization, `Bearer ${ACCESS}`);
    assert.equal(widget.configs.src, "http://127.0.0.1:47630/link/v2/stable/link-initialize.js");
    assert.equal(widget.configs[0].token, "link-sandbox-1");
    assert.equal(typeof widget.configs[0].onEvent, "function");
    assert.equal("receivedRedirectUri" in widget.configs[0], false);

    assert.deepEqual(hostDouble.emitted, [
      {
        event: "plaid-link-result",
        payload: {
          type: "plaid-link-success",
          external_id: "ext-9",
          institution_name: "Larkspur Community Bank",
          accounts,
        },
      },
    ]);
    assert.equal(page.status(), "Done!");
    assert.ok(hostDouble.calls.some((c) => c.op === "window.close"));
    assert.equal(sessionStorage.getItem("plaid_link_token"), null);
  });

  test("no institution in the metadata leaves institution_name out", async () => {
    proxy = bankProxy();
    const widget = scriptedWidget((c) => c.onSuccess("public-sandbox-2", {}));
    await openPage({ url: desktopUrl, desktop: true, widget });
    assert.equal("institution_name" in proxy.requests[1].body.payload, false);
    assert.equal(hostDouble.emitted[0].payload.institution_name, undefined);
  });

  test("a plain exit is sent as plaid-link-exit; an exit with an error stays with its message", async () => {
    proxy = bankProxy();
    await openPage({
      url: desktopUrl,
      desktop: true,
      widget: scriptedWidget((c) => c.onExit(null)),
    });
    assert.deepEqual(hostDouble.emitted, [
      { event: "plaid-link-result", payload: { type: "plaid-link-exit" } },
    ]);

    for (const [error, shown] of [
      [
        { display_message: "Broken Bank is down.", error_message: "x" },
        "Error: Broken Bank is down.",
      ],
      [{ display_message: null, error_message: "INSTITUTION_DOWN" }, "Error: INSTITUTION_DOWN"],
      [{ error_code: "E1" }, 'Error: {"error_code":"E1"}'],
    ]) {
      hostDouble.reset();
      writeFileSync(join(hostDouble.dir, "auth.json"), JSON.stringify({ tvn_token: ACCESS }));
      const page = await openPage({
        url: desktopUrl,
        desktop: true,
        widget: scriptedWidget((c) => c.onExit(error, {})),
      });
      assert.equal(page.error(), shown);
      assert.deepEqual(hostDouble.emitted, []);
      assert.equal(hostDouble.calls.filter((c) => c.op === "window.close").length, 0);
    }
  });

  test("OPEN_OAUTH hands the flow to the system browser and closes without a result", async () => {
    proxy = bankProxy();
    const widget = scriptedWidget((c) => c.onEvent("OPEN_OAUTH", {}));
    await openPage({ url: desktopUrl, desktop: true, widget });

    assert.equal(hostDouble.opened.length, 1);
    const handOff = new URL(hostDouble.opened[0]);
    assert.equal(handOff.origin + handOff.pathname, PAGE);
    assert.deepEqual(Object.fromEntries(handOff.searchParams), {
      token: "link-sandbox-1",
      proxy_base: "http://127.0.0.1:47630",
      access_token: ACCESS,
    });
    assert.deepEqual(hostDouble.emitted, []);
    assert.ok(hostDouble.calls.some((c) => c.op === "window.close"));
    // Other widget events are not acted on.
    assert.deepEqual(capabilities(), ["link_session"]);
  });

  test("too small a balance at any call sends plaid-link-billing", async () => {
    for (const capability of ["link_session", "exchange_token", "get_accounts"]) {
      hostDouble.reset();
      writeFileSync(join(hostDouble.dir, "auth.json"), JSON.stringify({ tvn_token: ACCESS }));
      proxy?.restore();
      proxy = bankProxy((name) =>
        name === capability
          ? reply(402, { error: "Insufficient balance", code: "insufficient_balance" })
          : null,
      );
      const widget = scriptedWidget((c) => c.onSuccess("public-sandbox-3", {}));
      const page = await openPage({ url: desktopUrl, desktop: true, widget });
      assert.equal(page.status(), "Insufficient balance.", capability);
      assert.deepEqual(hostDouble.emitted, [
        { event: "plaid-link-result", payload: { type: "plaid-link-billing" } },
      ]);
    }
  });

  test("other failures show the error and keep the window open, with no secret in the log", async () => {
    const cases = [
      [
        () =>
          bankProxy((n) => (n === "exchange_token" ? reply(400, { error: "bad token" }) : null)),
        null,
        "Error: bad token",
      ],
      [() => bankProxy(), "load-fails", "Error: Failed to load Plaid SDK"],
      [
        () => bankProxy((n) => (n === "link_session" ? reply(200, {}) : null)),
        null,
        "Error: the proxy returned no link token",
      ],
      [
        () =>
          bankProxy((n) =>
            n === "get_accounts" ? reply(500, { error: `boom ${ACCESS} link-sandbox-1` }) : null,
          ),
        null,
        "Error: boom … …",
      ],
    ];
    for (const [makeProxy, load, shown] of cases) {
      hostDouble.reset();
      writeFileSync(join(hostDouble.dir, "auth.json"), JSON.stringify({ tvn_token: ACCESS }));
      proxy?.restore();
      proxy = makeProxy();
      logs = [];
      const widget = scriptedWidget((c) => c.onSuccess("public-sandbox-4", {}));
      if (load) widget.load = async () => Promise.reject(new Error("404 from the CDN"));
      const page = await openPage({ url: desktopUrl, desktop: true, widget });
      assert.equal(page.error(), shown);
      assert.deepEqual(hostDouble.emitted, []);
      assert.equal(hostDouble.calls.filter((c) => c.op === "window.close").length, 0);
      assert.equal(logs.length, 1);
      assert.match(logs[0], /^\[plaid-link-window\] /);
      assert.ok(!logs[0].includes(ACCESS) && !logs[0].includes("link-sandbox-1"), logs[0]);
    }
  });
});

describe("in the system browser", () => {
  test("the hand-off runs in two visits and ends in a success deep link", async () => {
    proxy = bankProxy();
    const query = new URLSearchParams({
      token: "link-sandbox-1",
      proxy_base: SANDBOX,
      access_token: ACCESS,
    });
    // First visit: the user picks the bank and leaves for its site.
    const first = scriptedWidget(() => {});
    const page = await openPage({
      url: `${PAGE}?${query}`,
      desktop: false,
      widget: first,
      open: true,
    });
    assert.equal(first.configs.src, `${SANDBOX}/link/v2/stable/link-initialize.js`);
    assert.equal(first.configs[0].token, "link-sandbox-1");
    assert.equal("onEvent" in first.configs[0], false);
    assert.equal("receivedRedirectUri" in first.configs[0], false);
    assert.deepEqual(capabilities(), [], "the handed-over link token is used");
    // The secrets left the address bar.
    assert.equal(window.location.href, PAGE);
    const kept = { ...sessionStorage };
    assert.deepEqual(kept, {
      plaid_link_token: "link-sandbox-1",
      plaid_proxy_base: SANDBOX,
      tvn_token: ACCESS,
    });
    assert.equal(localStorage.getItem("tvn_token"), null);
    page.dom.window.close();

    // Second visit: the bank sent the tab back with oauth_state_id.
    installDom({ url: `${PAGE}?oauth_state_id=st-1` });
    for (const [key, value] of Object.entries(kept)) sessionStorage.setItem(key, value);
    document.body.innerHTML = html();
    const second = scriptedWidget((c) =>
      c.onSuccess("public-sandbox-5", { institution: { name: "Meridian Peaks Bank" } }),
    );
    const { runLinkPage } = await newPage().import("js/plaid_link_page.js");
    const left = [];
    await runLinkPage({ loadWidget: second.load, leaveFor: (u) => left.push(u) });
    assert.equal(left.length, 1);
    assert.match(left[0], /^quenfold:\/\/plaid-link-success\?data=/);
    assert.equal(second.configs[0].receivedRedirectUri, `${PAGE}?oauth_state_id=st-1`);
    assert.equal(second.configs[0].token, "link-sandbox-1");
    assert.deepEqual(capabilities(), ["exchange_token", "get_accounts"]);
    assert.ok(proxy.requests.every((r) => r.url.startsWith(SANDBOX)));
    assert.ok(proxy.requests.every((r) => r.headers.authorization === `Bearer ${ACCESS}`));
    assert.equal(sessionStorage.getItem("plaid_link_token"), null);
  });

  test("results become deep links; a proxy_base that is not http(s) is ignored", async () => {
    for (const [script, expected] of [
      [(c) => c.onExit(null), "quenfold://plaid-link-exit"],
      [(c) => c.onSuccess("public-x", { institution: { name: "Ça Banque" } }), "success"],
    ]) {
      proxy?.restore();
      proxy = bankProxy();
      const query = new URLSearchParams({
        token: "link-sandbox-1",
        proxy_base: "javascript:alert(1)",
      });
      const assigned = [];
      installDom({ url: `${PAGE}?${query}` });
      document.body.innerHTML = html();
      const widget = scriptedWidget(script);
      const { runLinkPage } = await newPage().import("js/plaid_link_page.js");
      await runLinkPage({ loadWidget: widget.load, leaveFor: (u) => assigned.push(u) });
      assert.equal(sessionStorage.getItem("plaid_proxy_base"), null);
      assert.equal(widget.configs.src, "http://127.0.0.1:47630/link/v2/stable/link-initialize.js");
      if (expected !== "success") {
        assert.deepEqual(assigned, [expected]);
        continue;
      }
      assert.equal(assigned.length, 1);
      const link = new URL(assigned[0]);
      assert.equal(link.protocol + link.host, "quenfold:plaid-link-success");
      assert.deepEqual(JSON.parse(decodeBase64Url(link.searchParams.get("data"))), {
        external_id: "ext-9",
        institution_name: "Ça Banque",
        accounts,
      });
    }
  });
});
