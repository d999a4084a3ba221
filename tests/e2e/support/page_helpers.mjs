// Small helpers over a signed-in program (see signed_in.mjs) for tests that
// seed many rows and read the pages' text.
//
//   await sql(app, [["INSERT INTO sinking_funds (user_id, name) VALUES (1, ?)", ["Trip"]]]);
//   await visit(app, "/sinking_funds", "#sinking_fund_1");
//   await textOf(app, "#sinking_fund_1");   // its visible text, blanks folded
import { waitFor } from "./app.mjs";

// Runs [statement, bind] pairs in order.
export async function sql(app, statements) {
  for (const [statement, bind = []] of statements) await app.sql(statement, bind);
}

export function query(app, statement, bind = []) {
  return app.sql(statement, bind);
}

// Navigates inside the program and waits until `selector` is on the new page.
export async function visit(app, path, selector) {
  await app.session.execute("document.getElementById('main-content').replaceChildren();");
  await app.go(path);
  await waitFor(
    () => app.session.execute("return Boolean(document.querySelector(arguments[0]))", [selector]),
    { message: `${selector} on ${path}` },
  );
}

// The visible text of the first element matching `selector`, blanks folded;
// null when there is none.
export async function textOf(app, selector) {
  const text = await app.session.execute(
    "const el = document.querySelector(arguments[0]); return el ? el.innerText : null;",
    [selector],
  );
  return text === null ? null : text.replace(/\s+/g, " ").trim();
}

// Waits for the shell after a reload of the window.
export async function waitForShell(app) {
  await app.waitForPage();
  await waitFor(
    () => app.session.execute("return Boolean(document.getElementById('main-content'))"),
    { message: "the application shell" },
  );
}

// The program's current month (local time) moved by `offset` months, YYYY-MM.
export function currentMonth(offset = 0) {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth() + offset, 1);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}`;
}

// Stops the program and removes its directories. The web process can go on
// writing its shader cache for a while after the program has quit, so the
// removal is tried again until that has stopped.
export async function stopApp(app) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await app?.stop();
    } catch (error) {
      if (error.code !== "ENOTEMPTY" || attempt >= 20) throw error;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
}
