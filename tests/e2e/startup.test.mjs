import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { test } from "node:test";

import { binary, environmentFor, makeDirs, startApp } from "./support/app.mjs";

test("a failed scheme registration ends the start with the fatal message", async () => {
  const dirs = makeDirs();
  try {
    // A plain file where the desktop entries directory should be.
    const applications = join(dirs.dataHome, "applications");
    rmSync(applications, { recursive: true, force: true });
    writeFileSync(applications, "not a directory");
    const child = spawn(binary, [], {
      env: environmentFor(dirs),
      stdio: ["ignore", "pipe", "pipe"],
    });
    let stderr = "";
    child.stderr.on("data", (c) => (stderr += c));
    const code = await new Promise((done) => child.on("exit", done));
    assert.notEqual(code, 0);
    assert.match(
      stderr,
      /^quenfold: running the application failed: cannot register the URL scheme quenfold: /m,
    );
  } finally {
    rmSync(dirs.home, { recursive: true, force: true });
  }
});

test("with the local server's port taken the program still starts and serves its pages", async () => {
  // Taken by this test, or already by another program: either way taken.
  const blocker = createServer(() => {});
  await new Promise((done) => {
    blocker.once("error", done);
    blocker.listen(47629, "127.0.0.1", done);
  });
  try {
    const app = await startApp();
    try {
      assert.equal(await app.session.url(), "quenfold-app://localhost/index.html");
      const r = await app.call("h.appDataDir()");
      assert.deepEqual(r, { ok: true, value: app.dirs.appData });
    } finally {
      await app.stop();
    }
  } finally {
    blocker.close();
  }
});
