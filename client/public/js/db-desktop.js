// Storage backend over the host's SQL and file services. One instance per page.
//
// Besides running statements it produces backup snapshots and applies a staged
// import at start-up. The swap never gives up the live database for a file
// that does not open as one of ours: the staged file is checked first, and the
// replaced database is kept until the new one has opened.
const TAG = "[db-desktop]";
const DB_NAME = "quenfold.db";
const DB_URL = `sqlite:${DB_NAME}`;
const STAGED_NAME = "pending_import.db";
const REJECTED_NAME = "pending_import.rejected.db";
const PREVIOUS_NAME = "quenfold.previous.db";
const COMPANIONS = ["", "-wal", "-shm"];

export function exportFileName(now = Date.now(), random = Math.random()) {
  const digits = random.toString(36).split(".")[1] ?? "0";
  return `export-${now}-${digits}.db`;
}

export function vacuumIntoStatement(path) {
  return `VACUUM INTO '${path.replaceAll("'", "''")}'`;
}

// Bytes copied between two breaks for the page: the web view may hand over
// tens of megabytes at once.
const COPY_SLICE_BYTES = 1024 * 1024;
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

// Bytes put to the host per request when a large file is written.
const PUT_SLICE_BYTES = 4 * 1024 * 1024;

// Writes `bytes` to the file at `path` through the host's upload address, a
// slice per request: nothing is encoded, the page never holds up the window
// for long, and the file appears only once complete (an empty one at once).
async function writeStreamed(h, path, bytes, onProgress) {
  const { url } = await h.writeFileUrl(path, bytes.length);
  let at = 0;
  while (at < bytes.length) {
    const piece = bytes.subarray(at, at + PUT_SLICE_BYTES);
    const response = await fetch(`${url}?at=${at}`, { method: "PUT", body: piece });
    if (!response.ok) {
      const answer = await response.json().catch(() => null);
      throw new Error(answer?.error ?? `the file could not be written (${response.status})`);
    }
    at += piece.length;
    onProgress(at, bytes.length);
  }
}

// The file's bytes, streamed from the host as they are, so that the page
// stays responsive and can show how far it is.
async function readStreamed(h, path, onProgress) {
  const { size, url } = await h.readFileUrl(path);
  const response = await fetch(url);
  if (!response.ok) throw new Error("the snapshot could not be read");
  const bytes = new Uint8Array(size);
  const reader = response.body.getReader();
  let done = 0;
  for (;;) {
    const { value, done: ended } = await reader.read();
    if (ended) break;
    if (done + value.length > size) {
      await reader.cancel();
      throw new Error("the snapshot grew while read");
    }
    for (let at = 0; at < value.length; at += COPY_SLICE_BYTES) {
      if (at > 0) await nextTask();
      const slice = value.subarray(at, at + COPY_SLICE_BYTES);
      bytes.set(slice, done);
      done += slice.length;
      onProgress(done, size);
    }
  }
  if (done !== size) throw new Error("the snapshot shrank while read");
  if (size === 0) onProgress(0, 0);
  return bytes;
}

function messageOf(error) {
  return error?.message ?? String(error);
}

export function createDesktopDb() {
  let host = null;
  let db = null;
  let rejectedImport = null;

  async function bindings() {
    host ??= await import("./host-bindings.js");
    return host;
  }

  async function appPath(name) {
    const h = await bindings();
    return h.join(await h.appDataDir(), name);
  }

  function handle() {
    if (!db) throw new Error("database is not open (initDb has not run)");
    return db;
  }

  async function closeAllConnections() {
    try {
      const h = await bindings();
      await (await h.SqlDatabase.get(DB_URL)).close();
    } catch {
      // Nothing held open, or the service cannot close: the swap goes on.
    }
  }

  // Moves a database file and whichever of its companions exist.
  async function moveDatabase(from, to) {
    const h = await bindings();
    for (const suffix of COMPANIONS) {
      if (await h.exists(from + suffix)) await h.rename(from + suffix, to + suffix);
    }
  }

  async function removeDatabase(path) {
    const h = await bindings();
    for (const suffix of COMPANIONS) {
      if (!(await h.exists(path + suffix))) continue;
      try {
        await h.remove(path + suffix);
      } catch (error) {
        console.warn(TAG, "could not remove", path + suffix, messageOf(error));
      }
    }
  }

  // Throws with the reason when the file is not a readable database that
  // carries this program's migration history.
  async function checkDatabase(name) {
    const h = await bindings();
    const candidate = await h.SqlDatabase.load(`sqlite:${name}`);
    const [check] = await candidate.select("PRAGMA quick_check", []);
    const verdict = check ? Object.values(check)[0] : "no answer";
    if (verdict !== "ok") throw new Error(`database is damaged (${verdict})`);
    const history = await candidate.select(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'",
      [],
    );
    if (history.length === 0) throw new Error("not a Quenfold backup (no migration history)");
  }

  async function setAsideRejected(path, reason) {
    const rejectedPath = await appPath(REJECTED_NAME);
    try {
      await removeDatabase(rejectedPath);
      await moveDatabase(path, rejectedPath);
    } catch (error) {
      console.warn(TAG, "could not set aside", path, messageOf(error));
    }
    rejectedImport = { message: reason, path: rejectedPath };
    console.warn(TAG, "staged import rejected, kept the current data:", reason);
  }

  // A start that ended between moving the live database aside and putting the
  // staged one in its place finds only the kept copy: put it back.
  async function recoverInterruptedSwap(livePath, previousPath) {
    const h = await bindings();
    if ((await h.exists(previousPath)) && !(await h.exists(livePath))) {
      await moveDatabase(previousPath, livePath);
      console.warn(TAG, "restored the database kept from an interrupted import");
    }
  }

  async function applyStagedImport(livePath, previousPath) {
    const h = await bindings();
    const stagedPath = await appPath(STAGED_NAME);
    if (!(await h.exists(stagedPath))) return false;

    await closeAllConnections();
    try {
      await checkDatabase(STAGED_NAME);
    } catch (error) {
      await closeAllConnections();
      await setAsideRejected(stagedPath, messageOf(error));
      return false;
    }
    await closeAllConnections();

    await removeDatabase(previousPath);
    await moveDatabase(livePath, previousPath);
    try {
      await h.rename(stagedPath, livePath);
    } catch (error) {
      // The staged file stays for the next start; the current data goes back.
      await moveDatabase(previousPath, livePath);
      throw error;
    }
    await removeDatabase(stagedPath);
    console.info(TAG, "applied staged import from", stagedPath);
    return true;
  }

  // After a swap the new file must answer before the kept one is dropped;
  // otherwise the kept one goes back in place.
  async function openAfterSwap(livePath, previousPath) {
    const h = await bindings();
    try {
      db = await h.SqlDatabase.load(DB_URL);
      await db.select("SELECT COUNT(*) AS n FROM schema_migrations", []);
    } catch (error) {
      db = null;
      await closeAllConnections();
      await setAsideRejected(livePath, messageOf(error));
      await moveDatabase(previousPath, livePath);
      db = await h.SqlDatabase.load(DB_URL);
      return;
    }
    await removeDatabase(previousPath);
  }

  return {
    async init() {
      const h = await bindings();
      const livePath = await appPath(DB_NAME);
      const previousPath = await appPath(PREVIOUS_NAME);
      await recoverInterruptedSwap(livePath, previousPath);
      await applyStagedImport(livePath, previousPath);
      if (await h.exists(previousPath)) {
        await openAfterSwap(livePath, previousPath);
      } else {
        db = await h.SqlDatabase.load(DB_URL);
      }
      console.info(TAG, "opened", DB_URL, "in the OS app-data directory");
    },

    async exec(sql, bind = []) {
      return handle().select(sql, bind);
    },

    // The host's { rowsAffected, lastInsertId }: the id is that of this
    // statement, whatever else the page runs meanwhile.
    async run(sql, bind = []) {
      return handle().execute(sql, bind);
    },

    // Runs the statements in one transaction on one connection; all or none.
    async batch(statements) {
      return handle().executeBatch(statements.map(({ sql, bind }) => ({ sql, bind: bind ?? [] })));
    },

    // `onProgress(done, total)` hears of each piece of the snapshot read.
    async export(onProgress = () => {}) {
      const h = await bindings();
      const path = await appPath(exportFileName());
      try {
        await handle().execute(vacuumIntoStatement(path), []);
        return await readStreamed(h, path, onProgress);
      } finally {
        try {
          if (await h.exists(path)) await h.remove(path);
        } catch {
          // A snapshot left behind costs disk space only.
        }
      }
    },

    // `onProgress(done, total)`, optional, hears how many bytes are written.
    async stageImport(bytes, onProgress = () => {}) {
      const h = await bindings();
      const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
      await writeStreamed(h, await appPath(STAGED_NAME), data, onProgress);
    },

    takeRejectedImport() {
      const rejected = rejectedImport;
      rejectedImport = null;
      return rejected;
    },
  };
}
