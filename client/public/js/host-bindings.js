// The client's door to the desktop host's native services. Every export is
// asynchronous (except the constructors and getters noted below) and rejects
// with the host's error text, prefixed by the operation, e.g.
// "sql.select: no such table: foo".
//
// The host bridge (window.__quenfoldHost) is injected only into top-level
// pages of the built-in client; `hasHostBridge()` tells whether it is there.

const DEEP_LINK_EVENT = "deep-link://new-url";

function host() {
  const bridge = globalThis.window?.__quenfoldHost;
  if (!bridge) throw new Error("host bridge unavailable: not running inside the desktop host");
  return bridge;
}

function invoke(op, args) {
  try {
    return host().invoke(op, args);
  } catch (error) {
    return Promise.reject(error);
  }
}

export { hasHostBridge } from "./host_bridge.js";

// ---------------------------------------------------------------- SQL

function toBase64(bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < view.length; i += chunk) {
    binary += String.fromCharCode.apply(null, view.subarray(i, i + chunk));
  }
  return btoa(binary);
}

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// A database of the host's SQL service, bound to its URL ("sqlite:" + file
// name inside the application-data directory).
export class SqlDatabase {
  constructor(path) {
    this.path = path;
  }

  // Opens the database, creating the file and its directory when missing.
  static async load(path) {
    await invoke("sql.load", { db: path });
    return new SqlDatabase(path);
  }

  // A handle for an already loaded URL; synchronous, makes no call.
  static get(path) {
    return new SqlDatabase(path);
  }

  // Rows as objects, one property per result column.
  select(sql, bind = []) {
    return invoke("sql.select", { db: this.path, sql, bind });
  }

  // { rowsAffected, lastInsertId } of this statement's connection.
  execute(sql, bind = []) {
    return invoke("sql.execute", { db: this.path, sql, bind });
  }

  // Runs [{ sql, bind }] in order inside one transaction (rolled back on the
  // first error); resolves to one { rowsAffected, lastInsertId } each.
  executeBatch(statements) {
    const list = Array.from(statements, (s) => ({ sql: s.sql, bind: s.bind ?? [] }));
    return invoke("sql.execute_batch", { db: this.path, statements: list });
  }

  // Closes every connection the SQL service holds open.
  async close() {
    await invoke("sql.close", {});
    return true;
  }
}

// ---------------------------------------------------------------- files

export function appDataDir() {
  return invoke("path.app_data_dir", {});
}

export function join(first, second) {
  return invoke("path.join", { parts: [first, second] });
}

export function exists(path) {
  return invoke("fs.exists", { path });
}

// Resolves to a Uint8Array.
export async function readFile(path) {
  return fromBase64(await invoke("fs.read_file", { path }));
}

// A piece of a file, so that a large one can be read bit by bit: resolves to
// { size, bytes } with the file's whole size and a Uint8Array of at most
// `length` bytes from `offset` (empty past the end).
export async function readFilePiece(path, offset, length) {
  const { size, data } = await invoke("fs.read_piece", { path, offset, length });
  return { size, bytes: fromBase64(data) };
}

// A file's bytes as they are, for a large file: resolves to { size, url },
// where `url` is a one-time address on the built-in scheme that the page
// fetches (the response streams the file; nothing is encoded on the way).
export function readFileUrl(path) {
  return invoke("fs.read_url", { path });
}

// `bytes`: Uint8Array, ArrayBuffer or array of numbers. Option `mode`
// (e.g. 0o600) sets the file's permission bits exactly.
export async function writeFile(path, bytes, options = {}) {
  const args = { path, data: toBase64(bytes) };
  if (options.mode !== undefined) args.mode = options.mode;
  await invoke("fs.write_file", args);
}

// Bytes for a large file, raw: resolves to { url }, a one-time address on the
// built-in scheme. The page puts the file's `size` bytes there in pieces, in
// order, each with PUT to `${url}?at=${offset}`; the host answers each with
// { written } or { error }, and puts the file in place with the last one.
// Option `mode` as for writeFile.
export function writeFileUrl(path, size, options = {}) {
  const args = { path, size };
  if (options.mode !== undefined) args.mode = options.mode;
  return invoke("fs.write_url", args);
}

export async function mkdir(path, options = {}) {
  await invoke("fs.mkdir", { path, recursive: Boolean(options.recursive) });
}

export async function remove(path) {
  await invoke("fs.remove", { path });
}

export async function rename(from, to) {
  await invoke("fs.rename", { from, to });
}

// ---------------------------------------------------------------- dialogs and links

// Native modal OK/Cancel dialog; true exactly when OK was chosen.
export function dialogConfirm(message, options = {}) {
  const args = { message: String(message) };
  if (options.title !== undefined) args.title = String(options.title);
  if (options.kind !== undefined) args.kind = String(options.kind);
  return invoke("dialog.confirm", args);
}

// Opens mailto:, tel:, http:// and https:// URLs in the user's browser.
export async function shellOpen(url) {
  await invoke("shell.open", { url: String(url) });
}

// ---------------------------------------------------------------- deep links

// The launch deep link as a one-element list, the first time it is asked
// after a start by a deep link; null otherwise.
export function getCurrentDeepLinkUrls() {
  return invoke("deep_link.get_current", {});
}

// `handler(urls)` runs for every quenfold:// URL that reaches the running
// program. Resolves to a function that removes the handler.
export function onOpenUrl(handler) {
  return listen(DEEP_LINK_EVENT, (event) => handler(event.payload));
}

// ---------------------------------------------------------------- events

// `handler({ event, id, payload })`; resolves to a function that removes it.
export async function listen(event, handler) {
  const bridge = host();
  await invoke("event.listen", { event });
  const id = bridge.addListener(event, handler);
  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    bridge.removeListener(event, id);
    invoke("event.unlisten", { event }).catch(() => {});
  };
}

// Delivers the event to the listeners of every window.
export async function emit(event, payload) {
  await invoke("event.emit", { event, payload: payload ?? null });
}

// Delivers the event to the listeners of the window labelled `target`.
export async function emitTo(target, event, payload) {
  await invoke("event.emit_to", { target, event, payload: payload ?? null });
}

// ---------------------------------------------------------------- windows

class WindowHandle {
  constructor(label) {
    this.label = label;
  }

  async close() {
    await invoke("window.close", { label: this.label });
  }
}

// Opens a window on a page of the built-in client:
//
//   const w = new WebviewWindow("plaid-link", { url: "/x.html", title, width, height });
//   w.once("error", (e) => show(e.payload));   // creation failed, payload = error text
//   w.once("created", () => ...);
export class WebviewWindow extends WindowHandle {
  #handlers = new Map();
  #outcome = null;

  constructor(label, options = {}) {
    super(label);
    const args = { label, url: options.url ?? "index.html" };
    for (const key of ["title", "width", "height"]) {
      if (options[key] !== undefined) args[key] = options[key];
    }
    invoke("window.create", args).then(
      () => this.#settle("created", null),
      (error) => this.#settle("error", error.message),
    );
  }

  // Runs `handler({ event, payload })` once for "created" or "error", also
  // when the outcome arrived before the handler was attached.
  once(event, handler) {
    if (this.#outcome && this.#outcome.event === event) {
      const outcome = this.#outcome;
      queueMicrotask(() => handler(outcome));
      return Promise.resolve(() => {});
    }
    if (!this.#handlers.has(event)) this.#handlers.set(event, []);
    this.#handlers.get(event).push(handler);
    return Promise.resolve(() => {
      const list = this.#handlers.get(event) || [];
      const i = list.indexOf(handler);
      if (i >= 0) list.splice(i, 1);
    });
  }

  #settle(event, payload) {
    this.#outcome = { event, payload };
    const list = this.#handlers.get(event) || [];
    this.#handlers.clear();
    for (const handler of list) handler(this.#outcome);
  }
}

// The calling page's own window (synchronous).
export function getCurrentWebviewWindow() {
  return new WindowHandle(host().windowLabel);
}

// ---------------------------------------------------------------- statement files
// Files the user picked are named by an id the host gives out; pages never
// pass a path.

const STATEMENT_FILE_EVENT = "statement://open-file";

// Shows the native chooser for a statement file; { id, name }, or null when
// the user cancelled.
export function chooseStatementFile() {
  return invoke("dialog.open_statement", {});
}

// The statement file the program was started with ({ id, name }), the first
// time it is asked; null otherwise.
export function takeLaunchStatementFile() {
  return invoke("statement.launch_file", {});
}

// { name, bytes } of a picked file.
export async function readStatementFile(id) {
  const { name, data } = await invoke("statement.read", { file: String(id) });
  return { name, bytes: fromBase64(data) };
}

// The OFX/QFX statement of a picked file ({ file: id }) or of bytes the page
// holds ({ bytes }), as the host reads it with libofx.
export function parseOfxStatement(source) {
  if (source.file !== undefined)
    return invoke("statement.parse_ofx", { file: String(source.file) });
  return invoke("statement.parse_ofx", { data: toBase64(source.bytes) });
}

// `handler({ id, name })` runs when a statement file is opened from the
// desktop while the program runs. Resolves to a function that removes it.
export function onStatementFile(handler) {
  return listen(STATEMENT_FILE_EVENT, (event) => handler(event.payload));
}
