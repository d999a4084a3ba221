import assert from "node:assert/strict";
import { afterEach, beforeEach, test } from "node:test";

// A stand-in for the host bridge that records calls and answers from a table.
function fakeBridge(answers = {}) {
  const calls = [];
  const listeners = new Map();
  let next = 1;
  return {
    calls,
    listeners,
    windowLabel: "main",
    invoke(op, args) {
      calls.push({ op, args });
      const answer = answers[op];
      if (answer instanceof Error) return Promise.reject(answer);
      return Promise.resolve(typeof answer === "function" ? answer(args) : (answer ?? null));
    },
    addListener(event, handler) {
      const id = next++;
      listeners.set(id, { event, handler });
      return id;
    },
    removeListener(event, id) {
      listeners.delete(id);
    },
  };
}

let h;
beforeEach(async () => {
  h = await import("../public/js/host-bindings.js");
});
afterEach(() => {
  delete globalThis.window;
});

test("without the host bridge every call rejects and hasHostBridge is false", async () => {
  assert.equal(h.hasHostBridge(), false);
  await assert.rejects(h.appDataDir(), /host bridge unavailable/);
  await assert.rejects(h.SqlDatabase.load("sqlite:quenfold.db"), /host bridge unavailable/);
});

test("bytes cross the bridge as base64 in both directions, also past one chunk", async () => {
  const big = new Uint8Array(70000).map((_, i) => (i * 31) % 256);
  let stored;
  const bridge = fakeBridge({
    "fs.write_file": (args) => {
      stored = args.data;
      return null;
    },
    "fs.read_file": () => stored,
    "fs.read_piece": ({ offset, length }) => {
      const whole = Buffer.from(stored, "base64");
      const data = whole.subarray(offset, offset + length).toString("base64");
      return { size: whole.length, data };
    },
  });
  globalThis.window = { __quenfoldHost: bridge };
  await h.writeFile("/d/f.bin", big, { mode: 0o600 });
  assert.equal(bridge.calls[0].args.mode, 0o600);
  assert.equal(Buffer.from(stored, "base64").equals(Buffer.from(big)), true);
  assert.deepEqual(await h.readFile("/d/f.bin"), big);
  const piece = await h.readFilePiece("/d/f.bin", 65536, 65536);
  assert.deepEqual(bridge.calls.at(-1).args, { path: "/d/f.bin", offset: 65536, length: 65536 });
  assert.equal(piece.size, big.length);
  assert.deepEqual(piece.bytes, big.subarray(65536));
  await h.writeFile("/d/a", [1, 2, 3]);
  assert.equal(bridge.calls.at(-1).args.data, "AQID");
  assert.equal("mode" in bridge.calls.at(-1).args, false);
});

test("SqlDatabase sends its URL with every statement and get() makes no call", async () => {
  const bridge = fakeBridge({
    "sql.select": [{ one: 1 }],
    "sql.execute": { rowsAffected: 1, lastInsertId: 9 },
  });
  globalThis.window = { __quenfoldHost: bridge };
  const db = await h.SqlDatabase.load("sqlite:quenfold.db");
  assert.deepEqual(await db.select("SELECT 1 AS one"), [{ one: 1 }]);
  assert.deepEqual(await db.execute("INSERT INTO t VALUES (?)", [2]), {
    rowsAffected: 1,
    lastInsertId: 9,
  });
  await db.executeBatch([{ sql: "DELETE FROM t" }]);
  assert.equal(await h.SqlDatabase.get("sqlite:quenfold.db").close(), true);
  assert.deepEqual(
    bridge.calls.map((c) => [c.op, c.args]),
    [
      ["sql.load", { db: "sqlite:quenfold.db" }],
      ["sql.select", { db: "sqlite:quenfold.db", sql: "SELECT 1 AS one", bind: [] }],
      ["sql.execute", { db: "sqlite:quenfold.db", sql: "INSERT INTO t VALUES (?)", bind: [2] }],
      [
        "sql.execute_batch",
        { db: "sqlite:quenfold.db", statements: [{ sql: "DELETE FROM t", bind: [] }] },
      ],
      ["sql.close", {}],
    ],
  );
});

test("WebviewWindow reports its outcome to once handlers attached before or after it", async () => {
  const bridge = fakeBridge({
    "window.create": (args) =>
      args.label === "taken" ? Promise.reject(new Error("window.create: taken")) : null,
  });
  globalThis.window = { __quenfoldHost: bridge };
  const seen = [];
  const failing = new h.WebviewWindow("taken", { url: "/x.html", width: 500 });
  failing.once("error", (e) => seen.push(["early", e.payload]));
  failing.once("created", () => seen.push(["wrong"]));
  await new Promise((r) => setTimeout(r, 0));
  failing.once("error", (e) => seen.push(["late", e.payload]));
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(seen, [
    ["early", "window.create: taken"],
    ["late", "window.create: taken"],
  ]);
  assert.deepEqual(bridge.calls[0].args, { label: "taken", url: "/x.html", width: 500 });
});

test("listen resolves to a remover that stops delivery once", async () => {
  const bridge = fakeBridge();
  globalThis.window = { __quenfoldHost: bridge };
  const got = [];
  const stop = await h.listen("plaid-link-result", (e) => got.push(e.payload));
  const [{ handler }] = bridge.listeners.values();
  handler({ payload: { type: "plaid-link-exit" } });
  stop();
  stop();
  assert.equal(bridge.listeners.size, 0);
  assert.deepEqual(got, [{ type: "plaid-link-exit" }]);
  assert.deepEqual(
    bridge.calls.map((c) => c.op),
    ["event.listen", "event.unlisten"],
  );
});
