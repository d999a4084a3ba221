// Behaviours that load the first time an element names them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { installDom, settle, uninstallDom } from "./support/dom.mjs";
import { newPage } from "./support/page.mjs";

const { Application, Controller } = await import("@hotwired/stimulus");

async function until(probe, what) {
  for (let i = 0; i < 400; i++) {
    if (probe()) return;
    await settle(5);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// A behaviour whose module loads when the test says so, or fails to.
function lazy(name, hits) {
  const behaviour = class extends Controller {
    connect() {
      this.element.dataset.connected = `${this.element.dataset.connected ?? ""}${name};`;
    }
    hit() {
      hits.push(name);
    }
  };
  const entry = { name, calls: 0, pending: [] };
  entry.load = () => {
    entry.calls++;
    return new Promise((resolve, reject) =>
      entry.pending.push({
        succeed: () => resolve({ default: behaviour }),
        fail: () => reject(new Error(`${name} is missing`)),
      }),
    );
  };
  return entry;
}

test("a behaviour loads once, when an element first names it, and then binds every element naming it", async (t) => {
  t.after(uninstallDom);
  installDom();
  t.mock.method(console, "error", () => {});
  const page = newPage();
  const { registerBehaviours } = await page.import("js/behaviour_loader.js");
  document.body.innerHTML = `<div id="flash-container"></div><div id="page"></div>`;
  const hits = [];
  const eager = class extends Controller {
    hit() {
      hits.push("eager");
    }
  };
  const [drawn, later, broken, unused] = ["drawn", "later", "broken", "unused"].map((n) =>
    lazy(n, hits),
  );
  const application = Application.start(document.documentElement);
  t.after(() => application.stop());
  const { loadAll } = registerBehaviours(
    application,
    [{ name: "eager", behaviour: eager }, drawn, later, broken, unused],
    document.documentElement,
  );
  await settle();
  assert.deepEqual(
    [drawn, later, broken, unused].map((b) => b.calls),
    [0, 0, 0, 0],
  );

  const pageEl = document.getElementById("page");
  pageEl.innerHTML = `
    <div id="one" data-controller="eager drawn"><button data-action="click->drawn#hit click->eager#hit">x</button></div>
    <div id="two" data-controller="drawn"></div>
    <div id="three"></div>`;
  await settle();
  assert.equal(drawn.calls, 1, "one load for two elements");
  drawn.pending[0].succeed();
  await until(() => document.getElementById("two").dataset.connected === "drawn;", "drawn bound");
  document.querySelector("#one button").click();
  assert.deepEqual(hits, ["drawn", "eager"]);

  // Named later by an attribute; a failed load is shown and tried again.
  document.getElementById("three").setAttribute("data-controller", "later broken");
  await settle();
  assert.deepEqual([later.calls, broken.calls], [1, 1]);
  later.pending[0].succeed();
  broken.pending[0].fail();
  await until(() => document.querySelector("#flash-container [data-failure]"), "the failure");
  assert.match(document.getElementById("flash-container").textContent, /broken is missing/);
  assert.equal(document.getElementById("three").dataset.connected, "later;");

  pageEl.insertAdjacentHTML("beforeend", `<p data-controller="broken"></p>`);
  await settle();
  assert.equal(broken.calls, 2);
  broken.pending[1].succeed();

  const all = loadAll();
  await settle();
  assert.deepEqual([drawn.calls, later.calls, broken.calls, unused.calls], [1, 1, 2, 1]);
  unused.pending[0].succeed();
  await all;
  pageEl.insertAdjacentHTML("beforeend", `<p id="four" data-controller="unused broken"></p>`);
  await until(
    () => document.getElementById("four").dataset.connected === "unused;broken;",
    "both bound from their loaded modules",
  );
  assert.deepEqual([unused.calls, broken.calls], [1, 2]);
});

test("a page's behaviour that loads on first use works: the type switch hides the category", async (t) => {
  t.after(uninstallDom);
  installDom();
  const page = newPage();
  const { startBehaviours } = await page.import("js/boot.js");
  const application = startBehaviours(document.documentElement);
  t.after(() => application.stop());
  document.body.innerHTML = `<form data-controller="tx-type">
    <input type="radio" name="transaction_type" value="expense" checked data-action="change->tx-type#toggle">
    <input type="radio" name="transaction_type" value="income" data-action="change->tx-type#toggle">
    <div id="block" data-tx-type-target="categoryField"></div></form>`;
  await until(
    () => application.getControllerForElementAndIdentifier(document.forms[0], "tx-type"),
    "tx-type bound",
  );
  document.querySelector("[value=income]").click();
  assert.ok(document.getElementById("block").classList.contains("hidden"));
});
