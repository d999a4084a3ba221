// A data directory that says no: full, or read-only. The application-data
// directory is a small tmpfs of its own, which the test fills with a file or
// remounts read-only. A start, an edit, an export and an import each tell the
// user, keep the database as it was, and leave no partial file behind.
//
// Mounting needs root (chmod does not stop root's writes); without it the
// tests are skipped with the reason.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  rmSync,
  statfsSync,
  writeFileSync,
  appendFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { makeDirs, startApp, waitFor } from "./support/app.mjs";
import { signIn } from "./support/session.mjs";

const mount = (...args) => execFileSync("mount", args, { stdio: "pipe" });
const umount = (dir) => execFileSync("umount", [dir], { stdio: "pipe" });

// Why a tmpfs cannot be mounted here, or null when it can.
function mountRefusal() {
  if (process.getuid?.() !== 0) return "mounting a small tmpfs needs root";
  const probe = mkdtempSync(join(tmpdir(), "quenfold-mount-"));
  try {
    mount("-t", "tmpfs", "-o", "size=64k", "tmpfs", probe);
    umount(probe);
    return null;
  } catch (error) {
    return `cannot mount a tmpfs: ${String(error.stderr || error.message).trim()}`;
  } finally {
    rmSync(probe, { recursive: true, force: true });
  }
}

const refusal = mountRefusal();
if (refusal) console.log(`# skipped: ${refusal}`);

// A fund, a budget and its categories: what every case below must keep.
const SEED = [
  "INSERT INTO sinking_funds (user_id, name, goal_amount) VALUES (1, 'Holiday', 500)",
  "INSERT INTO category_groups (name) VALUES ('Home')",
  "INSERT INTO budgets (user_id, month) VALUES (1, '2024-03-01')",
  ...Array.from(
    { length: 200 },
    (_, i) =>
      `INSERT INTO budget_categories (budget_id, category_group_id, name, planned_amount) VALUES (1, 1, 'Category ${i}', ${i})`,
  ),
];

describe("a data directory that says no", { skip: refusal ?? false }, () => {
  let dirs;
  let app;
  let backup; // a good backup file, outside the data directory

  const FILLER = "filler";
  const files = () =>
    readdirSync(dirs.appData)
      .filter((name) => name !== FILLER)
      .sort();

  function fill() {
    const { bavail, bsize } = statfsSync(dirs.appData);
    const path = join(dirs.appData, FILLER);
    writeFileSync(path, Buffer.alloc(Number(bavail) * Number(bsize)));
    // Whatever is left of the last block.
    try {
      for (;;) appendFileSync(path, Buffer.alloc(512));
    } catch (error) {
      if (error.code !== "ENOSPC") throw error;
    }
  }
  const unfill = () => rmSync(join(dirs.appData, FILLER), { force: true });
  const remount = (mode) => mount("-o", `remount,${mode}`, dirs.appData);
  // A tmpfs cannot turn read-only while the program holds files in it open
  // for writing. A read-only bind mount on top refuses every new file while
  // the program runs (an edit still reaches the log it holds open); a start
  // meets the tmpfs itself read-only.
  const bindReadOnly = () => {
    mount("--bind", dirs.appData, dirs.appData);
    mount("-o", "remount,bind,ro", dirs.appData);
  };
  const unbind = () => umount(dirs.appData);
  const DISKS = [
    { disk: "full", spoil: fill, mend: unfill, startSpoil: fill, startMend: unfill, edit: true },
    {
      disk: "read-only",
      spoil: bindReadOnly,
      mend: unbind,
      startSpoil: () => remount("ro"),
      startMend: () => remount("rw"),
      edit: false,
    },
  ];

  const sql = async (statement, bind = []) => {
    const r = await app.call(
      "h.SqlDatabase.load('sqlite:quenfold.db').then((db) => /^\\s*SELECT/i.test(args[0]) ? db.select(args[0], args[1]) : db.execute(args[0], args[1]))",
      [statement, bind],
    );
    if (!r.ok) throw new Error(`${statement}: ${r.error}`);
    return r.value;
  };
  const snapshot = () =>
    sql(
      "SELECT (SELECT group_concat(name || ':' || goal_amount) FROM sinking_funds) AS funds, (SELECT COUNT(*) FROM budget_categories) AS categories",
    ).then(([row]) => row);
  const go = (path) =>
    app.session.execute("import('/js/router.js').then((m) => m.navigate(arguments[0]))", [path]);
  const find = (selector) =>
    waitFor(async () => (await app.session.findAll(selector))[0], { message: selector });
  const shown = (selector) =>
    app.session.execute("return document.querySelector(arguments[0])?.textContent.trim() ?? ''", [
      selector,
    ]);

  before(async () => {
    dirs = signIn(makeDirs());
    // The tmpfs takes the place of the data directory, with its session file.
    const session = join(dirs.home, "auth.json");
    copyFileSync(join(dirs.appData, "auth.json"), session);
    rmSync(dirs.appData, { recursive: true });
    mkdirSync(dirs.appData);
    mount("-t", "tmpfs", "-o", "size=8m", "tmpfs", dirs.appData);
    copyFileSync(session, join(dirs.appData, "auth.json"));
    app = await startApp({ dirs });
    await waitFor(
      () => app.session.execute("return Boolean(document.getElementById('main-content'))"),
      {
        message: "the shell",
      },
    );
    for (const statement of SEED) await sql(statement);
    backup = join(dirs.home, "backup.sqlite3");
    await sql(`VACUUM INTO '${join(dirs.appData, "made-for-test.db")}'`);
    copyFileSync(join(dirs.appData, "made-for-test.db"), backup);
    rmSync(join(dirs.appData, "made-for-test.db"));
  });
  after(async () => {
    await app?.quit();
    // The tmpfs, and a read-only bind on top if a case ended before its mend.
    for (let i = 0; dirs && i < 2; i++) {
      try {
        umount(dirs.appData);
      } catch {
        break;
      }
    }
    await app?.stop();
  });

  for (const { disk, spoil, mend, startSpoil, startMend, edit } of DISKS) {
    describe(`on a ${disk} disk`, () => {
      // A read-only start never gets as far as an edit (see below), and the
      // bind mount cannot stop writes to files the program holds open.
      if (edit) {
        test(`an edit on a ${disk} disk reports the failure and keeps the record`, async () => {
          const before = await snapshot();
          const listed = files();
          await go("/sinking_funds/1/edit");
          const name = await find("#edit-fund-form [name=name]");
          spoil();
          try {
            await app.session.clear(name);
            await app.session.type(name, "Renamed");
            await app.session.click(await find("#edit-fund-form button[type=submit]"));
            const message = await waitFor(() => shown("[data-failure]"), {
              message: "the failure",
            });
            assert.match(message, /^Something went wrong: .*database or disk is full/);
          } finally {
            mend();
          }
          assert.deepEqual(await snapshot(), before);
          assert.deepEqual(files(), listed);
          // The form is given back: with room again the same save goes through.
          await app.session.click(await find("#edit-fund-form button[type=submit]"));
          await waitFor(
            async () => (await snapshot()).funds === before.funds.replace("Holiday", "Renamed"),
            {
              message: "the save once there is room",
            },
          );
          await sql("UPDATE sinking_funds SET name = 'Holiday' WHERE id = 1");
        });
      }

      test(`an export on a ${disk} disk says it failed and leaves no snapshot`, async () => {
        const listed = files();
        await go("/data");
        const button = await find("[data-data-target=downloadBtn]");
        spoil();
        try {
          await app.session.click(button);
          const text = await waitFor(() => app.session.alertText().catch(() => null), {
            message: "the failure",
          });
          await app.session.acceptAlert();
          assert.match(
            text,
            /^Download failed: sql\.execute: .*(database or disk is full|No space left on device|Read-only file system)/,
          );
        } finally {
          mend();
        }
        assert.deepEqual(files(), listed);
        assert.deepEqual(readdirSync(dirs.downloads), []);
      });

      test(`an import on a ${disk} disk says it failed and stages nothing`, async () => {
        const before = await snapshot();
        const listed = files();
        await go("/data");
        await app.session.type(await find("#data-file-input"), backup);
        spoil();
        try {
          await app.session.click(await find("[data-data-target=importBtn]"));
          const status = await waitFor(
            async () => {
              const text = await shown("[data-data-target=importStatus]");
              return text && text !== "Importing…" && text;
            },
            { message: "the import's outcome" },
          );
          assert.match(status, /^Error: .*(No space left|Read-only file system)/);
        } finally {
          mend();
        }
        assert.deepEqual(files(), listed);
        assert.deepEqual(await snapshot(), before);
      });

      test(`a start on a ${disk} disk opens the data as it was or says why not`, async () => {
        const before = await snapshot();
        const listed = files();
        await app.quit();
        startSpoil();
        try {
          await app.launch();
          const text = await app.session.execute("return document.body.textContent.trim()");
          if (text.startsWith("DB init failed: ")) {
            assert.match(text, /: .*(No space left on device|Read-only file system)\)?$/);
          } else {
            // A full disk: with the log files of the last run still there,
            // nothing new is needed to read the data. A read-only directory
            // is refused at once, as SQLite must be able to write beside it.
            assert.equal(disk, "full", text.slice(0, 200));
            assert.deepEqual(await snapshot(), before);
          }
        } finally {
          await app.quit();
          startMend();
          await app.launch();
        }
        assert.deepEqual(await snapshot(), before);
        assert.deepEqual(files(), listed);
      });
    });
  }
});
