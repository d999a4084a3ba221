// The main window past the sign-in gate, with helpers for the budgeting
// pages: seed rows through the host's SQL service, navigate in-app, wait
// for elements.
//
//   const app = await startSignedIn();
//   await app.sql("INSERT INTO category_groups (name) VALUES (?)", ["Home"]);
//   await app.go("/budgets/2024-03");
//   const tile = await app.waitFor("#income-modal-btn");
import { copyFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { makeDirs, startApp, waitFor } from "./app.mjs";
import { signIn } from "./session.mjs";

// `database`: a database file to start with instead of an empty one;
// `tokens`: a real session ({ token, refresh_token }) instead of the stand-in;
// `session`: the members of "auth.json" as they are to be written.
export async function startSignedIn({ database, tokens, session: members } = {}) {
  const dirs = signIn(makeDirs(), tokens);
  if (database) copyFileSync(database, join(dirs.appData, "quenfold.db"));
  if (members) writeFileSync(join(dirs.appData, "auth.json"), JSON.stringify(members));
  const app = await startApp({ dirs });
  const { session } = app;
  await waitFor(() => session.execute("return Boolean(document.getElementById('main-content'))"), {
    message: "the shell",
  });

  // The helpers below reach the session through `app`, which a restart gives
  // a new one.
  return Object.assign(app, {
    // Runs statements through the host's SQL service, in order.
    async sql(statement, bind = []) {
      const r = await app.call(
        "h.SqlDatabase.load('sqlite:quenfold.db').then((db) => /^\\s*(SELECT|WITH)/i.test(args[0]) ? db.select(args[0], args[1]) : db.execute(args[0], args[1]))",
        [statement, bind],
      );
      if (!r.ok) throw new Error(`${statement}: ${r.error}`);
      return r.value;
    },
    async insert(table, attrs) {
      const columns = Object.keys(attrs);
      const r = await app.sql(
        `INSERT INTO ${table} (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
        Object.values(attrs),
      );
      return r.lastInsertId;
    },
    // An in-app navigation, as a click on a link makes. Tests click at once
    // on what a page draws, so this first waits for the behaviours the window
    // loads after its first page.
    async go(path) {
      await waitFor(
        () =>
          app.session.execute(
            "return performance.getEntriesByName('quenfold:behaviours-loaded').length > 0",
          ),
        { message: "the behaviours loaded" },
      );
      await app.session.execute("import('/js/router.js').then((m) => m.navigate(arguments[0]))", [
        path,
      ]);
    },
    async waitFor(selector, { timeout = 20000 } = {}) {
      return waitFor(async () => (await app.session.findAll(selector))[0], {
        timeout,
        message: selector,
      });
    },
    async textOf(selector) {
      return app.session.text(await app.waitFor(selector));
    },
    // Waits until the path is the window's and `selector` is drawn.
    async at(path, selector) {
      await waitFor(
        async () =>
          (await app.session.execute("return location.pathname + location.search")) === path,
        {
          message: `path ${path}`,
        },
      );
      return app.waitFor(selector);
    },
  });
}
