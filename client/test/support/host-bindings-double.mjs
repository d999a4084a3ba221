// Test double of client/public/js/host-bindings.js for Node tests.
//
// Same exports as the real module, backed by sql.js and real files in a
// private temporary directory (the "application-data directory"). Each
// database file is opened once and kept open across "page loads", as the
// host's SQL service does; every write is mirrored to the file on disk so
// that file operations (rename, remove, readFile) see the real bytes.
//
// Tests steer it through `hostDouble`:
//   hostDouble.reset()            fresh directory, no open databases, empty logs
//   hostDouble.dir                the application-data directory
//   hostDouble.confirmAnswers     answers dialogConfirm takes in order (default true)
//   hostDouble.failNext(op, msg, when?)  the next call of op (e.g. "readFile")
//                                 whose arguments pass when(...args) rejects
//   hostDouble.calls              [{ op, args }] of every call, in order
//   hostDouble.database(name)     the open sql.js database behind "sqlite:" + name
//   hostDouble.deliverOpenUrl(urls), hostDouble.launchDeepLink = url
//   hostDouble.dropListeners()    forget onOpenUrl handlers and listen() listeners
//   hostDouble.opened, hostDouble.emitted, hostDouble.windows
import { createRequire } from "node:module";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import * as fs from "node:fs/promises";
import { tmpdir } from "node:os";
import * as path from "node:path";

const require = createRequire(import.meta.url);
const initSqlJs = require("sql.js");
const SQL = await initSqlJs();

const VACUUM_INTO = /^\s*VACUUM\s+INTO\s+'((?:[^']|'')*)'\s*;?\s*$/i;

const state = {
  dir: null,
  databases: new Map(), // absolute path -> sql.js Database
  listeners: new Map(), // event name -> Set of handlers
  openUrlHandlers: [],
  failures: new Map(), // op -> [messages]
  fileUrls: new Map(), // one-time address -> path (readFileUrl)
  uploads: new Map(), // upload address -> { path, size, pieces } (writeFileUrl)
};

// readFileUrl's addresses answer as the host's scheme does: once, streaming
// the file in pieces of FILE_PIECE_BYTES.
const FILE_URL_PREFIX = "/.bridge/reply/";
const FILE_PIECE_BYTES = 1024 * 1024;
// writeFileUrl's addresses take the file's pieces in order, as the host's
// scheme does, and write the file once the last one is in.
const UPLOAD_PREFIX = "/.bridge/upload/";

async function receivePiece(url, init) {
  const [address, query] = url.split("?");
  const upload = state.uploads.get(address);
  const failed = (status, error) => new Response(JSON.stringify({ error }), { status });
  if (!upload) return failed(404, "the upload is over or unknown");
  const at = Number(new URLSearchParams(query).get("at"));
  const written = upload.pieces.reduce((n, p) => n + p.length, 0);
  const piece = new Uint8Array(init?.body ?? []);
  if (init?.method !== "PUT" || at !== written || written + piece.length > upload.size) {
    state.uploads.delete(address);
    return failed(409, "a piece of the file came out of order");
  }
  upload.pieces.push(piece);
  if (written + piece.length === upload.size) {
    state.uploads.delete(address);
    await fs.writeFile(upload.path, Buffer.concat(upload.pieces));
  }
  return new Response(JSON.stringify({ written: written + piece.length }), { status: 200 });
}

const nativeFetch = globalThis.fetch;
globalThis.fetch = async (input, init) => {
  const url = typeof input === "string" ? input : input?.url;
  if (url?.startsWith(UPLOAD_PREFIX)) return receivePiece(url, init);
  if (!url?.startsWith(FILE_URL_PREFIX)) return nativeFetch(input, init);
  const file = state.fileUrls.get(url);
  state.fileUrls.delete(url);
  if (!file) return new Response("", { status: 404 });
  const bytes = await fs.readFile(file);
  let at = 0;
  const body = new ReadableStream({
    pull(controller) {
      if (at >= bytes.length) return controller.close();
      controller.enqueue(new Uint8Array(bytes.subarray(at, at + FILE_PIECE_BYTES)));
      at += FILE_PIECE_BYTES;
    },
  });
  return new Response(body, { status: 200 });
};

export const hostDouble = {
  confirmAnswers: [],
  calls: [],
  opened: [],
  emitted: [],
  windows: [],
  launchDeepLink: null,
  // Statement files: the one the program "started with", picked files by id
  // ({ name, bytes }), and what the OFX reader answers next.
  launchStatementFile: null,
  statementFiles: new Map(),
  ofxAnswers: [],

  get dir() {
    return state.dir;
  },

  reset({ dirPrefix = "quenfold-test-" } = {}) {
    for (const db of state.databases.values()) db.close();
    state.databases.clear();
    state.listeners.clear();
    state.openUrlHandlers = [];
    state.failures.clear();
    state.fileUrls.clear();
    state.uploads.clear();
    if (state.dir) rmSync(state.dir, { recursive: true, force: true });
    state.dir = mkdtempSync(path.join(tmpdir(), dirPrefix));
    this.confirmAnswers = [];
    this.calls = [];
    this.opened = [];
    this.emitted = [];
    this.windows = [];
    this.launchDeepLink = null;
    this.launchStatementFile = null;
    this.statementFiles = new Map();
    this.ofxAnswers = [];
    return state.dir;
  },

  // The next call of op whose arguments satisfy `when` rejects with message.
  failNext(op, message, when = () => true) {
    if (!state.failures.has(op)) state.failures.set(op, []);
    state.failures.get(op).push({ message, when });
  },

  database(name = "quenfold.db") {
    return state.databases.get(path.join(state.dir, name)) ?? null;
  },

  deliverOpenUrl(urls) {
    for (const handler of state.openUrlHandlers) handler(urls);
  },

  // Drops every onOpenUrl handler and event listener, as a page load does.
  dropListeners() {
    state.openUrlHandlers = [];
    state.listeners.clear();
  },
};

hostDouble.reset();
process.on("exit", () => {
  if (state.dir) rmSync(state.dir, { recursive: true, force: true });
});

function enter(op, args) {
  hostDouble.calls.push({ op, args });
  const queued = state.failures.get(op) ?? [];
  const i = queued.findIndex(({ when }) => when(...args));
  if (i >= 0) throw new Error(`${op}: ${queued.splice(i, 1)[0].message}`);
}

function databasePath(url) {
  if (typeof url !== "string" || !url.startsWith("sqlite:")) {
    throw new Error(`sql.load: unsupported database URL ${url}`);
  }
  return path.join(state.dir, url.slice("sqlite:".length));
}

function rowsOf(db, sql, bind) {
  const stmt = db.prepare(sql);
  try {
    stmt.bind(bind ?? []);
    const rows = [];
    while (stmt.step()) rows.push(stmt.getAsObject());
    return rows;
  } finally {
    stmt.free();
  }
}

function lastInsertRowid(db) {
  return db.exec("SELECT last_insert_rowid()")[0].values[0][0];
}

class Handle {
  #file;
  constructor(file) {
    this.#file = file;
  }

  get #db() {
    const db = state.databases.get(this.#file);
    if (!db) throw new Error("sql: database is closed");
    return db;
  }

  async select(sql, bind = []) {
    enter("select", [sql, bind]);
    try {
      return rowsOf(this.#db, sql, bind);
    } catch (e) {
      throw new Error(`sql.select: ${e.message}`);
    }
  }

  async execute(sql, bind = []) {
    enter("execute", [sql, bind]);
    try {
      const result = this.#executeOne(sql, bind);
      await this.#persist();
      return result;
    } catch (e) {
      throw new Error(`sql.execute: ${e.message}`);
    }
  }

  async executeBatch(statements) {
    enter("executeBatch", [statements]);
    const db = this.#db;
    db.run("BEGIN");
    try {
      const results = statements.map(({ sql, bind }) => this.#executeOne(sql, bind ?? []));
      db.run("COMMIT");
      await this.#persist();
      return results;
    } catch (e) {
      db.run("ROLLBACK");
      throw new Error(`sql.executeBatch: ${e.message}`);
    }
  }

  #executeOne(sql, bind) {
    const db = this.#db;
    const vacuum = VACUUM_INTO.exec(sql);
    if (vacuum) {
      // sql.js cannot write outside its in-memory file system; a backup of
      // the connection gives the same consistent snapshot.
      const target = vacuum[1].replaceAll("''", "'");
      if (existsSync(target)) throw new Error(`output file already exists`);
      writeFileSync(target, db.export());
      return { rowsAffected: 0, lastInsertId: lastInsertRowid(db) };
    }
    db.run(sql, bind);
    return { rowsAffected: db.getRowsModified(), lastInsertId: lastInsertRowid(db) };
  }

  async #persist() {
    const db = state.databases.get(this.#file);
    if (db) await fs.writeFile(this.#file, db.export());
  }

  async close() {
    enter("close", []);
    // Every write is already on disk; closing only drops the connections.
    for (const db of state.databases.values()) db.close();
    state.databases.clear();
  }
}

export class SqlDatabase {
  static async load(url) {
    enter("sql.load", [url]);
    const file = databasePath(url);
    if (!state.databases.has(file)) {
      await fs.mkdir(path.dirname(file), { recursive: true });
      const bytes = existsSync(file) ? await fs.readFile(file) : null;
      if (!bytes) await fs.writeFile(file, new Uint8Array());
      state.databases.set(file, new SQL.Database(bytes?.length ? bytes : undefined));
    }
    return new Handle(file);
  }

  // Synchronous, as the host's: a handle for an already loaded URL.
  static get(url) {
    enter("sql.get", [url]);
    return new Handle(databasePath(url));
  }
}

export function hasHostBridge() {
  return Boolean(globalThis.window?.__quenfoldHost);
}

export async function appDataDir() {
  enter("appDataDir", []);
  return state.dir;
}

export async function join(...parts) {
  enter("join", parts);
  return path.join(...parts);
}

export async function exists(p) {
  enter("exists", [p]);
  return existsSync(p);
}

export async function readFile(p) {
  enter("readFile", [p]);
  return new Uint8Array(await fs.readFile(p));
}

export async function readFilePiece(p, offset, length) {
  enter("readFilePiece", [p, offset, length]);
  const whole = await fs.readFile(p);
  return { size: whole.length, bytes: new Uint8Array(whole.subarray(offset, offset + length)) };
}

export async function readFileUrl(p) {
  enter("readFileUrl", [p]);
  const { size } = await fs.stat(p);
  const url = `${FILE_URL_PREFIX}${Math.random().toString(36).slice(2)}`;
  state.fileUrls.set(url, p);
  return { size, url };
}

export async function writeFile(p, bytes) {
  enter("writeFile", [p, bytes]);
  await fs.writeFile(p, bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes);
}

export async function writeFileUrl(p, size, options = {}) {
  enter("writeFileUrl", [p, size, options]);
  const url = `${UPLOAD_PREFIX}${Math.random().toString(36).slice(2)}`;
  state.uploads.set(url, { path: p, size, pieces: [] });
  if (size === 0) await receivePiece(`${url}?at=0`, { method: "PUT", body: new Uint8Array() });
  return { url };
}

export async function mkdir(p, options = {}) {
  enter("mkdir", [p, options]);
  await fs.mkdir(p, { recursive: Boolean(options.recursive) });
}

export async function remove(p) {
  enter("remove", [p]);
  await fs.rm(p);
}

export async function rename(from, to) {
  enter("rename", [from, to]);
  await fs.rename(from, to);
}

export async function dialogConfirm(message, options = {}) {
  enter("dialogConfirm", [message, options]);
  return hostDouble.confirmAnswers.length ? Boolean(hostDouble.confirmAnswers.shift()) : true;
}

export async function shellOpen(url) {
  enter("shellOpen", [url]);
  if (!/^((mailto:\w+)|(tel:\w+)|(https?:\/\/\w+)).+/.test(url)) {
    throw new Error(`shell.open: refused URL ${url}`);
  }
  hostDouble.opened.push(url);
}

export async function getCurrentDeepLinkUrls() {
  enter("getCurrentDeepLinkUrls", []);
  const url = hostDouble.launchDeepLink;
  hostDouble.launchDeepLink = null;
  return url ? [url] : null;
}

export async function onOpenUrl(handler) {
  enter("onOpenUrl", [handler]);
  state.openUrlHandlers.push(handler);
  return () => {
    state.openUrlHandlers = state.openUrlHandlers.filter((h) => h !== handler);
  };
}

export async function takeLaunchStatementFile() {
  enter("takeLaunchStatementFile", []);
  const file = hostDouble.launchStatementFile;
  hostDouble.launchStatementFile = null;
  return file;
}

export async function chooseStatementFile() {
  enter("chooseStatementFile", []);
  return null;
}

export async function readStatementFile(id) {
  enter("readStatementFile", [id]);
  const file = hostDouble.statementFiles.get(id);
  if (!file) throw new Error(`statement.read: no file was chosen under the id "${id}"`);
  return file;
}

export async function parseOfxStatement(source) {
  enter("parseOfxStatement", [source]);
  if (!hostDouble.ofxAnswers.length) throw new Error("statement.parse_ofx: no answer set up");
  const answer = hostDouble.ofxAnswers.shift();
  if (answer instanceof Error) throw answer;
  return answer;
}

export function onStatementFile(handler) {
  return listen("statement://open-file", (event) => handler(event.payload));
}

export async function listen(event, handler) {
  enter("listen", [event, handler]);
  if (!state.listeners.has(event)) state.listeners.set(event, new Set());
  state.listeners.get(event).add(handler);
  return () => state.listeners.get(event)?.delete(handler);
}

export async function emit(event, payload) {
  enter("emit", [event, payload]);
  hostDouble.emitted.push({ event, payload });
  for (const handler of [...(state.listeners.get(event) ?? [])]) handler({ event, payload });
}

export async function emitTo(target, event, payload) {
  enter("emitTo", [target, event, payload]);
  hostDouble.emitted.push({ target, event, payload });
  for (const handler of [...(state.listeners.get(event) ?? [])]) handler({ event, payload });
}

export class WebviewWindow {
  constructor(label, options = {}) {
    enter("WebviewWindow", [label, options]);
    this.label = label;
    this.options = options;
    this.closed = false;
    this.handlers = new Map();
    hostDouble.windows.push(this);
  }

  async once(event, handler) {
    this.handlers.set(event, handler);
    return () => this.handlers.delete(event);
  }

  async close() {
    this.closed = true;
  }
}

const currentWindow = {
  label: "main",
  closed: false,
  async close() {
    enter("window.close", []);
    this.closed = true;
  },
};

export function getCurrentWebviewWindow() {
  return currentWindow;
}
