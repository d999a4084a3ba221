// The program started as a signed-in user over its own empty database, with
// helpers to fill the database and move between pages.
//
//   const app = await startSignedInApp();
//   await sql(app, [["INSERT INTO sinking_funds (user_id, name) VALUES (1, ?)", ["Trip"]]]);
//   await visit(app, "/sinking_funds", "#sinking_fund_1");
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { makeDirs, startApp, waitFor } from "./app.mjs";

// An access token that the program accepts at start without asking the
// proxy: it reads only the expiry, and the pages under test make no paid call.
export function accessToken(hours = 12) {
  const part = (value) => Buffer.from(JSON.stringify(value)).toString("base64url");
  const exp = Math.floor(Date.now() / 1000) + hours * 3600;
  return `${part({ alg: "HS256", typ: "JWT" })}.${part({ exp, actor_id: 1 })}.signature`;
}

export async function startSignedInApp() {
  const dirs = makeDirs();
  mkdirSync(dirs.appData, { recursive: true });
  writeFileSync(join(dirs.appData, "auth.json"), JSON.stringify({ tvn_token: accessToken() }), {
    mode: 0o600,
  });
  const app = await startApp({ dirs });
  await waitForShell(app);
  return app;
}

export async function waitForShell(app) {
  await app.waitForPage();
  await waitFor(
    () => app.session.execute("return Boolean(document.getElementById('main-content'))"),
    { message: "the application shell" },
  );
}

// Runs [sql, bind] statements one after another through the page's storage.
export async function sql(app, statements) {
  const result = await app.session.evaluate(
    `import("/js/db.js").then(async (db) => {
       for (const [sql, bind] of arguments[0]) await db.dbRun(sql, bind ?? []);
     })`,
    [statements],
  );
  if (!result.ok) throw new Error(result.error);
}

export async function query(app, statement, bind = []) {
  const result = await app.session.evaluate(
    `import("/js/db.js").then((db) => db.dbExec(arguments[0], arguments[1]))`,
    [statement, bind],
  );
  if (!result.ok) throw new Error(result.error);
  return result.value;
}

// Navigates inside the program and waits until `selector` is on the page.
export async function visit(app, path, selector) {
  await app.session.execute(
    "document.getElementById('main-content').replaceChildren();" +
      "import('/js/router.js').then((r) => r.navigate(arguments[0]));",
    [path],
  );
  await waitFor(
    () => app.session.execute("return Boolean(document.querySelector(arguments[0]))", [selector]),
    {
      message: `${selector} on ${path}`,
    },
  );
}

// The visible text of the first element matching `selector`, blanks folded.
export async function textOf(app, selector) {
  const text = await app.session.execute(
    "const el = document.querySelector(arguments[0]); return el ? el.innerText : null;",
    [selector],
  );
  return text === null ? null : text.replace(/\s+/g, " ").trim();
}

// The current month of the program, YYYY-MM in local time.
export function currentMonth(offset = 0) {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth() + offset, 1);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}`;
}
