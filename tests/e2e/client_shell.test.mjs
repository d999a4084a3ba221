// The client's boot, shell, router and dialogs in the real program.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { makeDirs, startApp, waitFor } from "./support/app.mjs";
import { signIn } from "./support/session.mjs";

const mainText = (session) =>
  session.execute("return document.getElementById('main-content')?.textContent.trim() ?? null");

describe("a signed-in start", () => {
  let app;
  before(async () => {
    app = await startApp();
    await waitFor(() => app.session.execute("return Boolean(document.getElementById('app-nav'))"), {
      message: "the shell",
    });
  });
  after(() => app?.stop());

  test("creates the database in the application-data directory and draws the shell", async () => {
    const { session } = app;
    assert.ok(app.appDataFileExists("quenfold.db"));
    const labels = await session.execute(
      "return [...document.querySelectorAll('#app-nav .md\\\\:flex a')].map((a) => a.textContent)",
    );
    assert.deepEqual(labels, [
      "Dashboard",
      "Budget",
      "Transactions",
      "Accounts",
      "Sinking Funds",
      "Reports",
      "Billing",
      "Data",
    ]);
    const versions = await app.call(
      "h.SqlDatabase.get('sqlite:quenfold.db').select('SELECT COUNT(*) AS n FROM schema_migrations', [])",
    );
    const known = await session.evaluate(
      'import("/js/migrations.js").then((m) => m.MIGRATIONS.length)',
    );
    assert.ok(known.value >= 20);
    assert.deepEqual(versions, { ok: true, value: [{ n: known.value }] });
  });

  test("a footer link without a page says so, and history moves dispatch again", async () => {
    const { session } = app;
    await session.click(await session.find("footer a[href='/terms']"));
    await waitFor(async () => (await mainText(session)) === "Page not found: /terms");
    await session.click(await session.find("footer a[href='/privacy-policy']"));
    await waitFor(async () => (await mainText(session)) === "Page not found: /privacy-policy");

    await session.execute("history.back()");
    await waitFor(async () => (await mainText(session)) === "Page not found: /terms", {
      message: "back to /terms",
    });
    await session.execute("history.forward()");
    await waitFor(async () => (await mainText(session)) === "Page not found: /privacy-policy", {
      message: "forward to /privacy-policy",
    });
    assert.equal(await session.url(), "quenfold-app://localhost/privacy-policy");
  });

  test("a dialog closes on its backdrop and on data-close-modal, calling onClose once", async () => {
    const { session } = app;
    const open = () =>
      session.evaluate(`Promise.all([
          import("/js/mvc/controllers/application_controller.js"),
          import("slabkit"),
        ]).then(([{ ApplicationController }, kit]) => {
          window.closedDialogs = 0;
          new ApplicationController().renderModal(
            kit.modal("Test dialog", '<p id="inside">Body</p><button id="done" data-close-modal>Done</button>'),
            { onClose: () => window.closedDialogs++ },
          );
        })`);
    const state = () =>
      session.execute(
        "return [document.getElementById('modal').children.length, window.closedDialogs]",
      );

    assert.equal((await open()).ok, true);
    await session.click(await session.find("#inside"));
    assert.deepEqual(await state(), [1, 0]);
    await session.click(await session.find("#modal > :first-child"));
    assert.deepEqual(await state(), [0, 1]);

    await open();
    await session.click(await session.find("#done"));
    assert.deepEqual(await state(), [0, 1]);
  });

  test("a page action that fails says so in the shell, which stays usable", async () => {
    const { session } = app;
    const sql = (statement) =>
      app.call("h.SqlDatabase.get('sqlite:quenfold.db').execute(args[0], [])", [statement]);
    const renamed = await sql("ALTER TABLE sinking_funds RENAME TO sinking_funds_away");
    assert.equal(renamed.ok, true, renamed.error);
    try {
      await session.click(await session.find("#app-nav .md\\:flex a[href='/sinking_funds']"));
      const message = await waitFor(() =>
        session.execute(
          "return document.querySelector('#flash-container [data-failure]')?.innerText ?? null",
        ),
      );
      assert.match(message, /Something went wrong: .*no such table: sinking_funds/);
    } finally {
      await sql("ALTER TABLE sinking_funds_away RENAME TO sinking_funds");
    }
    await session.click(await session.find("#flash-container [data-dismiss-flash]"));
    assert.equal(
      await session.execute("return document.querySelectorAll('#flash-container > *').length"),
      0,
    );
    await session.click(await session.find("#app-nav .md\\:flex a[href='/sinking_funds']"));
    await waitFor(async () => /No sinking funds yet/.test(await mainText(session)), {
      message: "the page after the failure",
    });
  });

  test("below the medium breakpoint ☰ shows and hides the menu", async () => {
    const { session } = app;
    await session.setWindowRect({ width: 700, height: 700 });
    await waitFor(() => session.execute("return innerWidth < 768"), { message: "a narrow window" });
    const displayed = (selector) =>
      session.execute(
        `return getComputedStyle(document.querySelector(${JSON.stringify(selector)})).display !== 'none'`,
      );
    const menu = "[data-nav-target=menu]";
    assert.equal(await displayed("#app-nav .md\\:flex"), false);
    assert.equal(await displayed(menu), false);
    const button = await session.find("button[aria-label=Menu]");
    await session.click(button);
    assert.equal(await displayed(menu), true);
    await session.click(button);
    assert.equal(await displayed(menu), false);
  });
});

test("a signed-out start leaves for the sign-in page", async (t) => {
  const app = await startApp({ dirs: makeDirs() });
  t.after(() => app.stop());
  assert.equal(new URL(await app.session.url()).pathname, "/auth.html");
});

describe("a database that cannot be used", () => {
  const unusable = [
    ["a file that is not a database", (path) => writeFileSync(path, "not a database ".repeat(512))],
    ["a directory in the database's place", (path) => mkdirSync(path)],
  ];
  for (const [label, arrange] of unusable) {
    test(`${label}: only the red message shows`, async (t) => {
      const dirs = signIn(makeDirs());
      arrange(join(dirs.appData, "quenfold.db"));
      const app = await startApp({ dirs });
      t.after(() => app?.stop());
      const body = await waitFor(
        () =>
          app.session.execute(
            "const p = document.body.firstElementChild;" +
              "return p && p.tagName === 'P' ? [document.body.children.length, p.getAttribute('style'), p.textContent] : null",
          ),
        { message: "the red message" },
      );
      assert.equal(body[0], 1);
      assert.equal(body[1], "padding:2rem;font-family:monospace;color:red;");
      assert.match(body[2], /^DB init failed: \S/);
    });
  }
});
