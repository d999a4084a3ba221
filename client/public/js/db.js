// The storage contract every other module uses; nothing else touches the
// database. Positional "?" parameters; values always travel as bind values.
import { createDesktopDb } from "./db-desktop.js";

let backend = null;

function getBackend() {
  backend ??= Promise.resolve().then(createDesktopDb);
  return backend;
}

export async function initDb() {
  await (await getBackend()).init();
}

export async function dbExec(sql, bind = []) {
  return (await getBackend()).exec(sql, bind);
}

// Resolves to the host's { rowsAffected, lastInsertId } of this statement.
export async function dbRun(sql, bind = []) {
  return (await getBackend()).run(sql, bind);
}

// Runs [{ sql, bind }] atomically; resolves to [{ rowsAffected, lastInsertId }].
export async function dbBatch(statements) {
  return (await getBackend()).batch(statements);
}

// `onProgress(done, total)`, optional, hears how many bytes have been read.
export async function dbExport(onProgress) {
  return (await getBackend()).export(onProgress);
}

// `onProgress(done, total)`, optional, hears how many bytes have been written.
export async function stageImport(bytes, onProgress) {
  await (await getBackend()).stageImport(bytes, onProgress);
}

// { message, path } when the last start refused a staged import (the file was
// set aside at path and the earlier data kept); null otherwise. Answers once.
export async function takeRejectedImport() {
  return (await getBackend()).takeRejectedImport();
}
