import { test } from "node:test";
import assert from "node:assert/strict";
import { installDom, settle, uninstallDom } from "./support/dom.mjs";
import { newPage } from "./support/page.mjs";

test("auto-submit waits for a pause in typing, or submits at once", async (t) => {
  t.after(uninstallDom);
  installDom();
  const page = newPage();
  const { Application } = await import("@hotwired/stimulus");
  const { behaviours } = await page.import("js/controllers/index.js");
  const app = Application.start();
  const autoSubmit = behaviours.find((b) => b.name === "auto-submit");
  app.register(autoSubmit.name, (await autoSubmit.load()).default);
  document.body.innerHTML = `<form data-controller="auto-submit">
    <input id="q" data-action="input->auto-submit#submit">
    <select id="s" data-action="change->auto-submit#submitNow"><option>a</option></select>
  </form>`;
  await settle();
  let submits = 0;
  document.querySelector("form").addEventListener("submit", (e) => {
    e.preventDefault();
    submits++;
  });

  t.mock.timers.enable({ apis: ["setTimeout"] });
  const q = document.getElementById("q");
  for (let i = 0; i < 3; i++) {
    q.dispatchEvent(new Event("input", { bubbles: true }));
    t.mock.timers.tick(300);
  }
  assert.equal(submits, 0);
  t.mock.timers.tick(50);
  assert.equal(submits, 1);

  q.dispatchEvent(new Event("input", { bubbles: true }));
  document.getElementById("s").dispatchEvent(new Event("change", { bubbles: true }));
  assert.equal(submits, 2);
  t.mock.timers.tick(1000);
  assert.equal(submits, 2, "the pending timer was cancelled");
  app.stop();
});
