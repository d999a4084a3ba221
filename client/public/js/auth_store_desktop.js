// The session on the desktop: the proxy tokens kept in "auth.json" in the
// application-data directory, owner-readable only, instead of Web Storage.
//
// Each page holds its own cache. Reads are synchronous from the cache; every
// write queues a rewrite of the file. A page writes back only the keys it set
// itself and takes every other member from the file as it is then, so tokens
// that another window renewed meanwhile are never replaced by older ones.
import {
  appDataDir,
  exists,
  join,
  mkdir,
  readFile,
  remove,
  rename,
  writeFile,
} from "./host-bindings.js";

const TAG = "[auth_store_desktop]";
const FILE_NAME = "auth.json";

let cache = {};
let hydrated = false;
// Keys this page has set whose values are not on disk yet.
const unsaved = new Map();
// Writes run one after another, each after the previous one has ended.
let chain = Promise.resolve();
let paths = null;

async function sessionPaths() {
  if (!paths) {
    const dir = await appDataDir();
    paths = { dir, file: await join(dir, FILE_NAME) };
  }
  return paths;
}

// The file's members, {} for an empty file, null when there is no file.
// Fails when the file cannot be read or does not hold a JSON object.
async function readSessionFile() {
  const { file } = await sessionPaths();
  if (!(await exists(file))) return null;
  const text = new TextDecoder("utf-8", { fatal: true }).decode(await readFile(file));
  if (text.trim() === "") return {};
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    // The parser's message would quote the file, tokens included.
    throw new Error(`${FILE_NAME} is not valid JSON`);
  }
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) {
    throw new Error(`${FILE_NAME} does not hold a JSON object`);
  }
  return Object.fromEntries(Object.entries(parsed).filter(([, v]) => typeof v === "string"));
}

export async function hydrate() {
  let loaded = {};
  try {
    loaded = (await readSessionFile()) ?? {};
  } catch (error) {
    console.warn(`${TAG} failed to hydrate auth.json, starting empty:`, error?.message ?? error);
  }
  cache = { ...loaded, ...Object.fromEntries(unsaved) };
  hydrated = true;
}

async function persist() {
  if (unsaved.size === 0) return;
  try {
    const { dir, file } = await sessionPaths();
    await mkdir(dir, { recursive: true }).catch(() => {});
    let onDisk = null;
    try {
      onDisk = await readSessionFile();
    } catch {
      // An unreadable file is replaced by this page's whole cache.
    }
    const own = new Map(unsaved);
    const session = onDisk ? { ...onDisk, ...Object.fromEntries(own) } : { ...cache };
    await replaceFile(dir, file, JSON.stringify(session));
    for (const [key, value] of own) {
      if (unsaved.get(key) === value) unsaved.delete(key);
    }
    for (const [key, value] of Object.entries(session)) {
      if (!unsaved.has(key)) cache[key] = value;
    }
  } catch (error) {
    console.warn(`${TAG} failed to persist auth.json:`, error?.message ?? error);
  }
}

// Temp file, then rename: a crash never leaves a truncated session file, and
// the file is created for its owner only.
async function replaceFile(dir, file, text) {
  const temp = await join(dir, `${FILE_NAME}.${randomSuffix()}.tmp`);
  await writeFile(temp, new TextEncoder().encode(text), { mode: 0o600 });
  try {
    await rename(temp, file);
  } catch (error) {
    await remove(temp).catch(() => {});
    throw error;
  }
}

function randomSuffix() {
  const bytes = crypto.getRandomValues(new Uint8Array(6));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

function getItem(key) {
  if (!hydrated) console.warn(`${TAG} getItem called before hydrate() resolved`);
  return Object.hasOwn(cache, key) ? cache[key] : null;
}

// Updates the cache at once; resolves when the file holds the value (or the
// write has failed and been logged). Never fails.
function setItem(key, value) {
  const text = String(value);
  cache[key] = text;
  unsaved.set(key, text);
  chain = chain.then(persist);
  return chain;
}

// Brings the cache up to date with what other windows wrote, once this
// page's own writes have landed.
async function reload() {
  await chain;
  await hydrate();
}

export const authStoreDesktop = { getItem, setItem, reload };
