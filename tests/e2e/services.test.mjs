import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startApp, waitFor } from "./support/app.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.stop());

test("dialogConfirm resolves true for OK and false for Cancel", async () => {
  const { session } = app;
  for (const [answer, expected] of [
    ["acceptAlert", true],
    ["dismissAlert", false],
  ]) {
    await session.execute(`import("/js/host-bindings.js").then((h) =>
      h.dialogConfirm("Delete this budget?", { title: "Quenfold", kind: "warning" })
        .then((v) => (window.answer = v)));`);
    const text = await waitFor(() => session.alertText().catch(() => null));
    assert.equal(text, "Delete this budget?");
    await session[answer]();
    const answered = await waitFor(async () => {
      const value = await session.execute("return window.answer ?? null");
      return value === null ? null : { value };
    });
    assert.equal(answered.value, expected);
    await session.execute("delete window.answer");
  }
});

test("shellOpen and _blank links hand http(s), mailto and tel URLs to the system", async () => {
  const { session } = app;
  const r = await app.call("h.shellOpen('https://example.com/docs?a=1').then(() => true)");
  assert.deepEqual(r, { ok: true, value: true });
  await session.execute(`
    const a = document.createElement("a");
    a.id = "external";
    a.target = "_blank";
    a.href = "mailto:help@example.com";
    a.innerHTML = "<span id='inner'>write to us</span>";
    document.body.append(a);`);
  const before = await session.url();
  await session.click(await session.find("#inner"));
  const opened = await waitFor(() => app.openedUrls().length === 2 && app.openedUrls());
  assert.deepEqual(opened.sort(), ["https://example.com/docs?a=1", "mailto:help@example.com"]);
  assert.equal(await session.url(), before);
});

test("overlong URLs are refused without taking the host down", async () => {
  const { session } = app;
  const long = "https://example.com/" + "a".repeat(30000);
  const opened = await app.call("h.shellOpen(args[0]).then(() => true)", [long]);
  assert.deepEqual(opened, { ok: true, value: true });
  for (const url of ["mailto:" + "x".repeat(200000), "tel:" + "1".repeat(200000)]) {
    const r = await app.call("h.shellOpen(args[0])", [url]);
    assert.equal(r.ok, false);
    assert.match(r.error, /^shell\.open: refused to open a URL of 20000\d bytes: at most 32768/);
  }
  await session.execute(`
    const a = document.createElement("a");
    a.id = "huge-link";
    a.target = "_blank";
    a.href = "https://example.com/" + "b".repeat(200000);
    a.textContent = "huge";
    document.body.append(a);`);
  await session.click(await session.find("#huge-link"));
  const alive = await app.call("h.exists(args[0])", [app.appDataPath("nothing-here")]);
  assert.deepEqual(alive, { ok: true, value: false });
  await waitFor(() => app.openedUrls().includes(long));
  assert.equal(
    app.openedUrls().some((u) => u.length > 32768),
    false,
  );
});

test("downloads land in the download directory and never overwrite", async () => {
  const { session } = app;
  for (const text of ["first", "second"]) {
    await session.execute(
      `
      const a = document.createElement("a");
      a.download = "quenfold.sqlite3";
      a.href = URL.createObjectURL(new Blob([arguments[0]]));
      document.body.append(a);
      a.click();
      a.remove();`,
      [text],
    );
    await waitFor(
      () =>
        readdirSync(app.dirs.downloads).filter((n) => !n.endsWith(".wkdownload")).length ===
        (text === "first" ? 1 : 2),
    );
  }
  const dir = app.dirs.downloads;
  await waitFor(() => readFileSync(join(dir, "quenfold (1).sqlite3"), "utf8") === "second");
  assert.equal(readFileSync(join(dir, "quenfold.sqlite3"), "utf8"), "first");
});

test("Web Storage of the built-in origin survives a restart", async () => {
  await app.session.execute("localStorage.setItem('tvn_user', JSON.stringify({ id: 7 }))");
  await app.restart();
  assert.equal(await app.session.execute("return localStorage.getItem('tvn_user')"), '{"id":7}');
});
