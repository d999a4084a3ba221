// The session file: hydrate, the write chain, atomic replacement, and two
// windows sharing one file.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, mock, test } from "node:test";
import { hostDouble } from "../support/host-bindings-double.mjs";
import { newPage } from "../support/page.mjs";

let warnings;
beforeEach(() => {
  hostDouble.reset();
  warnings = mock.method(console, "warn", () => {});
});
afterEach(() => mock.restoreAll());

const sessionFile = () => join(hostDouble.dir, "auth.json");
const onDisk = () => JSON.parse(readFileSync(sessionFile(), "utf8"));
const warned = () => warnings.mock.calls.map((c) => c.arguments.join(" "));

async function openWindow() {
  const store = await newPage().import("js/auth_store_desktop.js");
  await store.hydrate();
  return store.authStoreDesktop;
}

describe("hydrate", () => {
  const cases = [
    ["no file", null, {}, false],
    ["an empty file", "", {}, false],
    [
      "a session",
      '{"tvn_token":"a","tvn_refresh_token":"r"}',
      { tvn_token: "a", tvn_refresh_token: "r" },
      false,
    ],
    ["truncated JSON", '{"tvn_token":"secret-token","tvn_ref', {}, true],
    ["a JSON array", '["a"]', {}, true],
    ["bytes that are not UTF-8", Buffer.from([0x7b, 0xff, 0xfe, 0x7d]), {}, true],
  ];
  for (const [name, content, expected, warns] of cases) {
    test(`${name} gives ${JSON.stringify(expected)}${warns ? " with a warning" : ""}`, async () => {
      if (content !== null) writeFileSync(sessionFile(), content);
      const store = await openWindow();
      for (const key of ["tvn_token", "tvn_refresh_token"]) {
        assert.equal(store.getItem(key), expected[key] ?? null);
      }
      assert.equal(
        warned().some((w) =>
          w.startsWith("[auth_store_desktop] failed to hydrate auth.json, starting empty:"),
        ),
        warns,
      );
      assert.ok(
        warned().every((w) => !w.includes("secret")),
        "the warning quotes nothing of the file",
      );
    });
  }

  test("a failing directory service starts empty with the warning", async () => {
    hostDouble.failNext("appDataDir", "no directory");
    const store = await openWindow();
    assert.equal(store.getItem("tvn_token"), null);
    assert.match(
      warned()[0],
      /failed to hydrate auth\.json, starting empty: appDataDir: no directory/,
    );
  });

  test("reading before hydrate warns and answers from the empty cache", async () => {
    writeFileSync(sessionFile(), '{"tvn_token":"a"}');
    const { authStoreDesktop } = await newPage().import("js/auth_store_desktop.js");
    assert.equal(authStoreDesktop.getItem("tvn_token"), null);
    assert.deepEqual(warned(), ["[auth_store_desktop] getItem called before hydrate() resolved"]);
  });
});

describe("writes", () => {
  test("land in call order as compact JSON, each through a temp file and rename", async () => {
    const store = await openWindow();
    const first = store.setItem("tvn_token", "t1");
    assert.equal(store.getItem("tvn_token"), "t1", "the cache changes at once");
    store.setItem("tvn_refresh_token", "r1");
    const last = store.setItem("tvn_token", "t2");
    await first;
    await last;
    assert.equal(
      readFileSync(sessionFile(), "utf8"),
      '{"tvn_token":"t2","tvn_refresh_token":"r1"}',
    );

    const writes = hostDouble.calls.filter((c) => c.op === "writeFile");
    const renames = hostDouble.calls.filter((c) => c.op === "rename");
    assert.ok(writes.length > 0);
    for (const { args } of writes) assert.match(args[0], /auth\.json\.[0-9a-f]+\.tmp$/);
    assert.deepEqual(new Set(renames.map((c) => c.args[1])), new Set([sessionFile()]));
    assert.deepEqual(readdirSync(hostDouble.dir), ["auth.json"], "no temp file is left behind");
  });

  test("a corrupt file is replaced by the next write", async () => {
    writeFileSync(sessionFile(), "{not json");
    const store = await openWindow();
    await store.setItem("tvn_token", "t1");
    assert.deepEqual(onDisk(), { tvn_token: "t1" });
  });

  test("a failed write is logged and the next write stores the whole cache", async () => {
    const store = await openWindow();
    hostDouble.failNext("writeFile", "disk full");
    await store.setItem("tvn_token", "t1");
    assert.match(
      warned().at(-1),
      /^\[auth_store_desktop\] failed to persist auth\.json: writeFile: disk full/,
    );
    assert.equal(existsSync(sessionFile()), false);
    assert.equal(store.getItem("tvn_token"), "t1");

    hostDouble.failNext("rename", "busy");
    await store.setItem("tvn_refresh_token", "r1");
    assert.deepEqual(
      readdirSync(hostDouble.dir),
      [],
      "a temp file that was not renamed is removed",
    );

    await store.setItem("tvn_keypair", "");
    assert.deepEqual(onDisk(), { tvn_token: "t1", tvn_refresh_token: "r1", tvn_keypair: "" });
  });

  test("a missing data directory is created on the first write", async () => {
    const store = await openWindow();
    rmSync(hostDouble.dir, { recursive: true });
    await store.setItem("tvn_token", "t1");
    assert.deepEqual(onDisk(), { tvn_token: "t1" });
  });
});

describe("two windows over one file", () => {
  test("a window writes back only what it set, never older tokens over newer ones", async () => {
    writeFileSync(sessionFile(), '{"tvn_token":"t1","tvn_refresh_token":"r1"}');
    const main = await openWindow();
    const linkWindow = await openWindow();

    await linkWindow.setItem("tvn_token", "t2");
    await linkWindow.setItem("tvn_refresh_token", "r2");
    await main.setItem("tvn_keypair", "k");

    assert.deepEqual(onDisk(), { tvn_token: "t2", tvn_refresh_token: "r2", tvn_keypair: "k" });
    assert.equal(
      main.getItem("tvn_refresh_token"),
      "r2",
      "the writing window picks up the newer tokens",
    );
  });

  test("reload sees the other window's writes and keeps its own unsaved ones", async () => {
    const main = await openWindow();
    const linkWindow = await openWindow();
    await linkWindow.setItem("tvn_refresh_token", "r2");
    assert.equal(main.getItem("tvn_refresh_token"), null);

    const pending = main.setItem("tvn_token", "t-main");
    await main.reload();
    assert.deepEqual(
      [main.getItem("tvn_token"), main.getItem("tvn_refresh_token")],
      ["t-main", "r2"],
    );
    await pending;
    assert.deepEqual(onDisk(), { tvn_refresh_token: "r2", tvn_token: "t-main" });
  });
});
