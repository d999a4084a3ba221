// Shared pieces of the benchmark helpers (the shell side is ./lib.sh).
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { waitFor } from "../tests/e2e/support/app.mjs";

// The SQL that fills a migrated database with the benchmarks' data set
// (./scale/fill.sql): `count` transactions from the first of January of
// `start` to the end of 2024, and budgets for `months` months from then.
export function dataSetSql({ start, months, count }) {
  const days = Math.round((Date.UTC(2025, 0, 1) - Date.UTC(start, 0, 1)) / 86400000) - 1;
  return readFileSync(new URL("./scale/fill.sql", import.meta.url), "utf8")
    .replaceAll("START", String(start))
    .replaceAll("MONTHS", String(months))
    .replaceAll("COUNT", String(count))
    .replaceAll("DAYS", String(days));
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// When the process started, in epoch milliseconds (from /proc, 10 ms ticks).
export function processStart(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const startTicks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const bootTime = Number(/^btime (\d+)$/m.exec(readFileSync("/proc/stat", "utf8"))[1]);
  const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());
  return bootTime * 1000 + (startTicks / ticksPerSecond) * 1000;
}

// Epoch milliseconds of the performance mark `name` ("quenfold:shell-drawn",
// "quenfold:first-page-drawn") in the window's page, once the page has set it.
export function markedAt(app, name, { timeout = 60000, message = name } = {}) {
  return waitFor(
    () =>
      app.session.execute(
        "const m = performance.getEntriesByName(arguments[0])[0];" +
          "return m ? performance.timeOrigin + m.startTime : null;",
        [name],
      ),
    { timeout, message },
  );
}

function literal(value) {
  if (value === null || value === undefined) return "NULL";
  if (typeof value === "number") return String(value);
  return `'${String(value).replaceAll("'", "''")}'`;
}

// SQL with its "?" replaced by the bound values, to run a page's statements
// on SQLite directly (no statement of the program has a "?" inside a string
// literal).
export function inlineBinds(sql, bind = []) {
  let i = 0;
  return sql.replace(/\?/g, () => literal(bind[i++]));
}

// Page-script text (for a WebDriver executeAsync body) that makes the page
// note in window.__noticedAt when its scroll-sentinel watcher hears of a
// scroll: the time before that is the web view's frame, not the page's work.
export const NOTE_SENTINEL_NOTICE = `
    if (!window.__timedObserver) {
      const Native = window.IntersectionObserver;
      window.IntersectionObserver = class extends Native {
        constructor(callback, options) {
          super((entries, observer) => {
            if (entries.some((e) => e.isIntersecting)) window.__noticedAt = performance.now();
            return callback(entries, observer);
          }, options);
        }
      };
      window.__timedObserver = true;
    }`;

// Page-script text that, on a transaction list scrolled to its top, defines
// `list` and `appended`, a promise that resolves once the list has grown.
export const WATCH_LIST_GROWTH = `
    window.scrollTo(0, 0);
    const list = document.getElementById("transactions-list");
    const before = list.children.length;
    const appended = new Promise((resolve) =>
      new MutationObserver((_, o) => {
        if (list.children.length > before) { o.disconnect(); resolve(); }
      }).observe(list, { childList: true }));`;
