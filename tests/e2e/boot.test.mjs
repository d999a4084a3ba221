import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startApp } from "./support/app.mjs";

let app;
before(async () => {
  app = await startApp();
});
after(() => app?.stop());

test("the main window opens on the built-in client with its size limits", async () => {
  const { session } = app;
  assert.equal(await session.title(), "Quenfold");
  // The client names its root "/" once it has booted.
  assert.equal(await session.url(), "quenfold-app://localhost/");
  assert.deepEqual(await app.call("h.hasHostBridge()"), { ok: true, value: true });
  const rect = await session.windowRect();
  assert.deepEqual([rect.width, rect.height], [1200, 800]);

  await session.setWindowRect({ width: 400, height: 300 });
  const shrunk = await session.windowRect();
  assert.ok(shrunk.width >= 700 && shrunk.height >= 500, JSON.stringify(shrunk));
});
