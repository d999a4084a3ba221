// Page-by-page loading of a long list, and the sentinel that asks for the
// next page when the end of the list scrolls into view.
//
//   const pages = new Paginator({ sql: "SELECT ... ORDER BY date DESC, id DESC",
//                                 countSql: "SELECT COUNT(*) AS n FROM ...", bind });
//   const rows = await pages.next();   // [] once nothing is left
//   pages.countLabel;                  // "1–30 of 1,234"
//
// `prepare(rows)`, optional, reads what a page's rows need before they are
// drawn; it starts as soon as the rows arrive, while the count may still run,
// and `next` waits for it too.
import { dbExec } from "../db.js";

export class Paginator {
  #page = 0;
  #total = 0;
  #loaded = 0;
  #hasMore = true;

  #prepare;

  constructor({ sql, countSql, bind = [], perPage = 30, prepare = async () => {} }) {
    this.sql = sql;
    this.countSql = countSql;
    this.bind = bind;
    this.perPage = perPage;
    this.#prepare = prepare;
  }

  get total() {
    return this.#total;
  }

  get loaded() {
    return this.#loaded;
  }

  get hasMore() {
    return this.#hasMore;
  }

  // The total is counted once, with the first page; later pages go by offset.
  async next() {
    if (!this.#hasMore) return [];
    const page = ++this.#page;
    const [countRows, rows] = await Promise.all([
      page === 1 ? dbExec(this.countSql, this.bind) : null,
      dbExec(`${this.sql} LIMIT ? OFFSET ?`, [
        ...this.bind,
        this.perPage,
        (page - 1) * this.perPage,
      ]).then(async (rows) => {
        await this.#prepare(rows);
        return rows;
      }),
    ]);
    if (page === 1) this.#total = Number(countRows?.[0]?.n ?? 0);
    this.#loaded += rows.length;
    this.#hasMore = this.#loaded < this.#total;
    return rows;
  }

  get countLabel() {
    if (this.#total === 0) return "No results";
    return `1–${this.#loaded.toLocaleString()} of ${this.#total.toLocaleString()}`;
  }
}

// Calls onLoadMore once, the first time the element comes within 300 pixels
// of the viewport. Returns the watcher, or null when there is no such element.
export function watchScrollSentinel(sentinelId, onLoadMore) {
  const sentinel = document.getElementById(sentinelId);
  if (!sentinel) return null;
  let fired = false;
  const watcher = new IntersectionObserver(
    async (entries) => {
      if (fired || !entries.some((entry) => entry.isIntersecting)) return;
      fired = true;
      watcher.disconnect();
      await onLoadMore();
    },
    { rootMargin: "300px" },
  );
  watcher.observe(sentinel);
  return watcher;
}
