import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { test } from "node:test";

import { binary, environmentFor, makeDirs, startApp } from "./support/app.mjs";

const ENTRY = "com.quenfold.app.desktop";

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
  // The blocker answers at once so that nobody else on the machine waits on it.
  const blocker = createServer((socket) =>
    socket.end(
      "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
    ),
  );
  await new Promise((done) => {
    blocker.once("error", done);
    blocker.listen(47629, "127.0.0.1", done);
  });
  try {
    const app = await startApp();
    try {
      // The client names its root "/" once it has booted.
      assert.equal(await app.session.url(), "quenfold-app://localhost/");
      const r = await app.call("h.appDataDir()");
      assert.deepEqual(r, { ok: true, value: app.dirs.appData });
    } finally {
      await app.stop();
    }
  } finally {
    blocker.close();
  }
});

test("the desktop entry is written once, and not at all where a package's entry runs the program", async () => {
  const dirs = makeDirs();
  const entry = join(dirs.dataHome, "applications", ENTRY);
  const defaults = join(dirs.configHome, "mimeapps.list");
  try {
    let app = await startApp({ dirs });
    const written = statSync(entry);
    assert.match(readFileSync(entry, "utf8"), /^Exec=".*quenfold" %u$/m);
    assert.match(
      readFileSync(defaults, "utf8"),
      /x-scheme-handler\/quenfold=com\.quenfold\.app\.desktop/,
    );
    await app.restart();
    assert.deepEqual(
      [statSync(entry).mtimeMs, statSync(entry).ino],
      [written.mtimeMs, written.ino],
      "left alone at the next start",
    );
    await app.quit();

    // An installed entry that runs this very program: the program's own copy
    // goes, and the scheme stays with the entry's id.
    const system = join(dirs.home, "system-data");
    mkdirSync(join(system, "applications"), { recursive: true });
    writeFileSync(
      join(system, "applications", ENTRY),
      `[Desktop Entry]\nType=Application\nName=Quenfold\nExec="${binary}" %u\nMimeType=x-scheme-handler/quenfold;\n`,
    );
    app = await startApp({
      dirs,
      env: {
        XDG_DATA_DIRS: [system, process.env.XDG_DATA_DIRS || "/usr/local/share:/usr/share"].join(
          ":",
        ),
      },
    });
    assert.equal(existsSync(entry), false);
    assert.match(
      readFileSync(defaults, "utf8"),
      /x-scheme-handler\/quenfold=com\.quenfold\.app\.desktop/,
    );
    await app.stop();
  } finally {
    rmSync(dirs.home, { recursive: true, force: true });
  }
});
