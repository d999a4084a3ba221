import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startApp, waitFor } from "./support/app.mjs";
import { serveClient } from "./support/foreign_origin.mjs";

let app;
// The built-in client from an origin of its own, as the local asset server
// offers it to the system browser.
let foreign;
before(async () => {
  foreign = await serveClient();
  app = await startApp();
});
after(async () => {
  await app?.stop();
  await foreign?.close();
});

const invoke = (op, args) =>
  app.session.evaluate("window.__quenfoldHost.invoke(arguments[0], arguments[1])", [op, args]);

test("the host refuses operations outside the grant, unknown operations and malformed calls", async () => {
  const cases = [
    [
      "window.set_title",
      { title: "x" },
      'window.set_title: not allowed: window.set_title is not granted to the window "main"',
    ],
    ["fs.format", {}, 'bridge: unknown operation "fs.format"'],
    ["fs.exists", { path: 42 }, 'fs.exists: argument "path" must be a string'],
    ["fs.exists", { path: "relative/file" }, "fs.exists: path must be absolute: relative/file"],
    [
      "sql.select",
      { db: "sqlite:x.db", sql: "SELECT 1", bind: "1" },
      'sql.select: argument "bind" must be an array',
    ],
    [
      "sql.select",
      { db: "sqlite:x.db", sql: "SELECT ?", bind: [{}] },
      "sql.select: database sqlite:x.db is not loaded",
    ],
    [
      "sql.load",
      { db: "sqlite:../../escape.db" },
      'sql.load: the database file of "sqlite:../../escape.db" must lie inside the application-data directory',
    ],
    [
      "sql.load",
      { db: "postgres://x" },
      'sql.load: invalid database URL "postgres://x": it must start with "sqlite:"',
    ],
    [
      "shell.open",
      { url: "file:///etc/passwd" },
      'shell.open: refused to open "file:///etc/passwd": only mailto:, tel:, http:// and https:// URLs may be opened',
    ],
    [
      "window.create",
      { label: "x y", url: "index.html" },
      'window.create: invalid window label "x y": use letters, digits and - _ / : only',
    ],
    [
      "window.create",
      { label: "ext", url: "https://example.com/" },
      "window.create: a window can only show pages of the built-in client, not https://example.com/",
    ],
  ];
  for (const [op, args, message] of cases) {
    assert.deepEqual(await invoke(op, args), { ok: false, error: message }, op);
  }
  const huge = await invoke("fs.write_file", {
    path: "/tmp/x",
    data: "A".repeat(200 * 1024 * 1024),
  });
  assert.match(huge.error, /^bridge: request of \d+ bytes exceeds the limit of \d+$/);
  const raw = await app.session.evaluate(
    `new Promise((resolve) => {
      document.addEventListener("quenfold:reply", (e) => resolve(e.detail), { once: true });
      document.dispatchEvent(new CustomEvent("quenfold:request", { detail: "77\\n[1,2" }));
    })`,
  );
  assert.deepEqual(raw, { ok: true, value: "77\n0bridge: malformed request: not a JSON object" });
});

test("SQL cannot attach or write database files outside the application-data directory", async () => {
  const r = await app.call(`(async () => {
    const db = await h.SqlDatabase.load("sqlite:quenfold.db");
    const attempt = (sql) => db.execute(sql).then(() => "ran", (e) => e.message);
    const dir = await h.appDataDir();
    return {
      attach: await attempt("ATTACH DATABASE '/tmp/quenfold-e2e-escape.db' AS x"),
      vacuum: await attempt("VACUUM INTO '/tmp/quenfold-e2e-escape.db'"),
      inside: await attempt("VACUUM INTO '" + dir + "/snapshot.db'"),
      extension: await db.select("SELECT load_extension('x')").then(() => "ran", (e) => e.message),
      attachInside: await attempt("ATTACH DATABASE '" + dir + "/side.db' AS s"),
      tokenizer: await attempt("SELECT fts3_tokenizer('simple', x'4141414141414141')"),
      tokenizerTable: await attempt("CREATE VIRTUAL TABLE temp.t USING fts3(a, tokenize=simple)"),
      writableSchema: await attempt("PRAGMA writable_schema = 1"),
      schemaRow: await attempt("UPDATE sqlite_master SET sql = 'x' WHERE 0"),
      alive: await db.select("SELECT 1 AS one").then((rows) => rows[0].one),
    };
  })()`);
  assert.equal(r.ok, true, r.error);
  const refusal =
    "cannot attach or write a database file outside the application-data directory: /tmp/quenfold-e2e-escape.db";
  assert.equal(r.value.attach, "sql.execute: " + refusal);
  assert.equal(r.value.vacuum, "sql.execute: " + refusal);
  assert.equal(r.value.inside, "ran");
  assert.equal(r.value.extension, "sql.select: not authorized to use function: load_extension");
  assert.equal(r.value.attachInside, "sql.execute: ATTACH is not available");
  assert.equal(r.value.tokenizer, "sql.execute: not authorized to use function: fts3_tokenizer");
  assert.equal(r.value.tokenizerTable, "ran");
  assert.equal(r.value.writableSchema, "sql.execute: PRAGMA writable_schema cannot be changed");
  assert.match(r.value.schemaRow, /^sql\.execute: table sqlite_master may not be modified/);
  assert.equal(r.value.alive, 1);
  assert.equal(app.appDataFileExists("side.db"), false);
  assert.ok(app.appDataFileExists("snapshot.db"));
});

test("a window without a grant is refused every operation", async () => {
  const { session } = app;
  const main = await session.windowHandle();
  const created = await app.call(`new Promise((resolve) => {
    const w = new h.WebviewWindow("other", { url: "index.html" });
    w.once("created", () => resolve("created"));
    w.once("error", (e) => resolve(e.payload));
  })`);
  assert.deepEqual(created, { ok: true, value: "created" });
  const handles = await waitFor(async () => {
    const all = await session.windowHandles();
    return all.length === 2 && all;
  });
  await session.switchToWindow(handles.find((h) => h !== main));
  await app.waitForPage();
  assert.deepEqual(await app.call("h.appDataDir()"), {
    ok: false,
    error: 'path.app_data_dir: not allowed: no grant covers the window "other"',
  });
  await session.closeWindow();
  await session.switchToWindow(main);
});

test("pages of other origins and frames get no bridge", async () => {
  const { session } = app;
  // A frame inside a built-in page: its own origin, a srcdoc and a sandboxed one.
  await session.execute(`
    for (const [id, attrs] of [
      ["cross", { src: "${foreign.origin}/index.html" }],
      ["srcdoc", { srcdoc: "<p>card field</p>" }],
      ["sandboxed", { srcdoc: "<p>widget</p>", sandbox: "allow-scripts" }],
    ]) {
      const frame = document.createElement("iframe");
      frame.id = id;
      Object.assign(frame, attrs);
      if (attrs.sandbox) frame.setAttribute("sandbox", attrs.sandbox);
      document.body.append(frame);
    }`);
  for (const id of ["cross", "srcdoc", "sandboxed"]) {
    await session.switchToFrame(await session.find("#" + id));
    const seen = await waitFor(async () => {
      const r = await session.execute(
        // A frame starts on a same-origin "about:blank" until its own page arrives.
        `if (document.readyState !== "complete" || location.href === "about:blank") return null;
         let parentHost = "blocked";
         try { parentHost = typeof parent.__quenfoldHost; } catch {}
         return { host: typeof window.__quenfoldHost, webkit: typeof window.webkit?.messageHandlers?.quenfold, parentHost };`,
      );
      return r;
    });
    assert.equal(seen.host, "undefined", id);
    assert.equal(seen.webkit, "undefined", id);
    if (id !== "srcdoc") assert.equal(seen.parentHost, "blocked", id);
    await session.switchToFrame(null);
  }

  // The same client served over HTTP is a foreign origin.
  await session.navigate(`${foreign.origin}/index.html`);
  await app.waitForPage();
  const r = await session.evaluate(
    `import("/js/host-bindings.js").then((h) => h.appDataDir().then(() => "answered", (e) => e.message))`,
  );
  assert.deepEqual(r, {
    ok: true,
    value: "host bridge unavailable: not running inside the desktop host",
  });
});
