import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";

import {
  outsideSources,
  releaseScriptOrigins,
  withContentPolicy,
} from "../../tools/content_policy.mjs";

const publicDir = new URL("../public/", import.meta.url);
const outsideScripts = readFileSync(new URL("js/outside_scripts.js", publicDir), "utf8");
const RELEASE = releaseScriptOrigins(outsideScripts);

const policyOf = (html) =>
  /<meta http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)?.[1] ?? null;
const directives = (policy) =>
  Object.fromEntries(
    policy.split("; ").map((d) => {
      const [name, ...sources] = d.split(" ");
      return [name, sources];
    }),
  );

describe("the content policy of the built-in pages", () => {
  test("a release build names the real script hosts, a development build the loopback", () => {
    assert.deepEqual(RELEASE, ["https://js.stripe.com", "https://cdn.plaid.com"]);
    const cases = [
      [{ release: true, proxyBaseUrl: "http://127.0.0.1:47630" }, RELEASE],
      [
        { release: false, proxyBaseUrl: "http://127.0.0.1:47630" },
        ["http://127.0.0.1:*", "http://localhost:*"],
      ],
      [
        { release: false, proxyBaseUrl: "https://proxy.example:8443/base" },
        ["http://127.0.0.1:*", "http://localhost:*", "https://proxy.example:8443"],
      ],
    ];
    for (const [build, expected] of cases) {
      assert.deepEqual(outsideSources({ ...build, releaseOrigins: RELEASE }), expected);
    }
  });

  test("every page gets the policy before its first script, its import map allowed by hash", () => {
    const pages = readdirSync(publicDir).filter((name) => name.endsWith(".html"));
    assert.ok(pages.includes("index.html"));
    for (const name of pages) {
      const html = withContentPolicy(name, readFileSync(new URL(name, publicDir), "utf8"), {
        outside: RELEASE,
      });
      const d = directives(policyOf(html));
      assert.deepEqual(d["script-src"].slice(0, 3), ["'self'", ...RELEASE], name);
      const hashes = d["script-src"].filter((s) => s.startsWith("'sha256-"));
      assert.equal(hashes.length, (html.match(/type="importmap"/g) ?? []).length, name);
      assert.deepEqual(d["frame-src"], ["'self'", ...RELEASE], name);
      assert.deepEqual(
        d["connect-src"],
        ["'self'", "https:", "http://127.0.0.1:*", "http://localhost:*"],
        name,
      );
      assert.deepEqual(d["object-src"], ["'none'"], name);
      const meta = html.indexOf("Content-Security-Policy");
      assert.ok(meta > html.indexOf("<meta charset"), `${name}: after the character set`);
      assert.ok(meta < html.indexOf("<script"), `${name}: before every script`);
      if (hashes.length) {
        assert.ok(
          html.indexOf('<script src="/js/policy_violations.js">') < html.indexOf("importmap"),
          `${name}: the violation watch runs first`,
        );
      }
    }
  });

  test("an import map changed by one character gets another hash", () => {
    const page = (map) =>
      `<html><head><meta charset="UTF-8"><script type="importmap">${map}</script></head></html>`;
    const hash = (html) => directives(policyOf(html))["script-src"].at(-1);
    const a = withContentPolicy("a.html", page('{"imports":{}}'), { outside: RELEASE });
    const b = withContentPolicy("b.html", page('{"imports": {}}'), { outside: RELEASE });
    assert.match(hash(a), /^'sha256-[A-Za-z0-9+/]+=*'$/);
    assert.notEqual(hash(a), hash(b));
  });

  test("the build refuses what the policy would block", () => {
    const cases = [
      [`<script>boot()</script>`, /inline script/],
      [`<script type="module">import "application";</script>`, /inline script/],
      [`<button onclick="go()">x</button>`, /inline event handler/],
      [`<a href="javascript:go()">x</a>`, /javascript: URL/],
    ];
    for (const [body, refusal] of cases) {
      const html = `<html><head><meta charset="UTF-8"></head><body>${body}</body></html>`;
      assert.throws(() => withContentPolicy("x.html", html, { outside: RELEASE }), refusal, body);
    }
    const fine = `<html><head><script src="/js/a.js"></script><script type="importmap">{}</script></head><body><p>onion=1</p></body></html>`;
    assert.ok(policyOf(withContentPolicy("ok.html", fine, { outside: RELEASE })));
  });
});
