import { describe, test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { installDom, settle, uninstallDom } from "./support/dom.mjs";
import { hostDouble } from "./support/host-bindings-double.mjs";
import { newPage } from "./support/page.mjs";

// A controller per name that records the actions it serves.
const served = [];
const controllerNamed = (name) =>
  class {
    static displayName = name;
    constructor() {
      return new Proxy(this, {
        get: (_, action) => async (params) => served.push([name, action, params]),
      });
    }
  };

const C = Object.fromEntries(
  [
    "Dashboard",
    "Transactions",
    "TransactionSplits",
    "Budgets",
    "BudgetCategories",
    "Accounts",
    "SinkingFunds",
    "Reports",
    "CategoryGroups",
    "Banks",
    "Data",
    "Billing",
  ].map((n) => [n, controllerNamed(n)]),
);

async function loadRouter() {
  const page = newPage();
  const router = await page.import("js/router.js");
  const { route } = await page.import("js/route.js");
  const { routes } = await page.import("js/routes.js");
  const { shell } = await page.import("js/mvc/views/layouts/shell.js");
  const fullTable = [
    route("/", C.Dashboard, "show"),
    route("/transactions/unassigned", C.Transactions, "unassigned"),
    route("/transactions/new", C.Transactions, "new"),
    route("/transactions/N/splits/new", C.TransactionSplits, "new", ["transactionId"]),
    route("/transactions/N", C.Transactions, "show", ["id"]),
    route("/transactions", C.Transactions, "index"),
    route("/budgets/M", C.Budgets, "show", ["month"]),
    route("/budgets", C.Budgets, "current"),
    route("/budget_categories/new", C.BudgetCategories, "new"),
    route("/budget_categories/copy_from", C.BudgetCategories, "copyFrom"),
    route("/budget_categories/N/edit", C.BudgetCategories, "edit", ["id"]),
    route("/budget_categories/N", C.BudgetCategories, "transactions", ["id"]),
    route("/accounts", C.Accounts, "index"),
    route("/accounts/N", C.Accounts, "show", ["id"]),
    route("/sinking_funds/new", C.SinkingFunds, "new"),
    route("/sinking_funds/N", C.SinkingFunds, "show", ["id"]),
    route("/sinking_funds", C.SinkingFunds, "index"),
    route("/reports", C.Reports, "index"),
    route("/category_groups/new", C.CategoryGroups, "new"),
    route("/category_groups/N/edit", C.CategoryGroups, "edit", ["id"]),
    route("/banks/link", C.Banks, "link"),
    route("/data", C.Data, "show"),
    route("/billing", C.Billing, "show"),
  ];
  return { page, router, route, routes, shell, fullTable };
}

describe("route matching", () => {
  const cases = [
    ["/", "Dashboard", "show", {}],
    ["/transactions/new", "Transactions", "new", {}],
    ["/transactions/unassigned", "Transactions", "unassigned", {}],
    ["/transactions/12", "Transactions", "show", { id: "12" }],
    ["/transactions/12/splits/new", "TransactionSplits", "new", { transactionId: "12" }],
    ["/transactions", "Transactions", "index", {}],
    ["/budgets/2024-05", "Budgets", "show", { month: "2024-05" }],
    ["/budgets/anything", "Budgets", "show", { month: "anything" }],
    ["/budgets", "Budgets", "current", {}],
    ["/budget_categories/copy_from", "BudgetCategories", "copyFrom", {}],
    ["/budget_categories/7/edit", "BudgetCategories", "edit", { id: "7" }],
    ["/budget_categories/7", "BudgetCategories", "transactions", { id: "7" }],
    ["/category_groups/3/edit", "CategoryGroups", "edit", { id: "3" }],
    ["/billing?x=1", "Billing", "show", {}],
    ["/transactions/", null],
    ["/transactions/abc", null],
    ["/transactions/12/edit", null],
    ["/budgets/2024/05", null],
    ["/budget_categories/-1", null],
    ["/terms", null],
    ["", null],
  ];
  for (const [path, controller, action, params] of cases) {
    test(`${JSON.stringify(path)} → ${controller ? `${controller}#${action}` : "no route"}`, async () => {
      const { router, fullTable } = await loadRouter();
      const found = router.matchRoute(path, fullTable);
      if (controller === null) return assert.equal(found, null);
      assert.equal(found.route.controller.displayName, controller);
      assert.equal(found.route.action, action);
      assert.deepEqual(found.params, params);
    });
  }

  test("every page controller of the table loads on first use and serves its action", async () => {
    const { page, routes } = await loadRouter();
    const { controllerClass } = await page.import("js/route.js");
    for (const { path, controller, action } of routes) {
      assert.equal(typeof controller, "object", `${path} waits for its first visit`);
      const Controller = await controllerClass(controller);
      assert.equal(Controller.name, controller.name, path);
      assert.equal(typeof Controller.prototype[action], "function", `${path} → ${action}`);
    }
  });

  test("a route needs one name per captured part", async () => {
    const { route } = await loadRouter();
    assert.throws(() => route("/transactions/N", C.Transactions, "show"), /1 captured parts/);
  });

  test("query values join the captured ones and win on a clash; the last of a name counts", async () => {
    const { router } = await loadRouter();
    assert.deepEqual(router.buildParams({ id: "3" }, "?account_id=3&id=9&q=a+b%26c&q=z"), {
      id: "9",
      account_id: "3",
      q: "z",
    });
  });
});

describe("in the window", () => {
  let dom;
  beforeEach(() => {
    served.length = 0;
    hostDouble.reset();
    dom = installDom({ url: "http://app.test/" });
  });
  afterEach(uninstallDom);

  async function started(path = "/") {
    const loaded = await loadRouter();
    // The stand-in controllers replace whatever pages the table holds.
    loaded.routes.splice(0, loaded.routes.length, ...loaded.fullTable);
    window.history.replaceState({}, "", path);
    document.body.innerHTML = loaded.shell(path);
    loaded.router.initRouter();
    await settle();
    return loaded;
  }

  const yellow = () =>
    [...document.querySelectorAll("#app-nav [data-navigate]")]
      .filter((a) => a.classList.contains("text-yellow-400"))
      .map((a) => a.textContent);

  test("marks the links whose path leads the current one", async () => {
    const { router } = await started("/");
    assert.deepEqual(yellow(), ["QUENFOLD", "Dashboard", "Dashboard"]);
    for (const [path, expected] of [
      ["/transactions/12", ["Transactions", "Transactions"]],
      ["/budgets/2024-05?x=1", ["Budget", "Budget"]],
      ["/terms", []],
    ]) {
      await router.dispatch(path);
      assert.deepEqual(yellow(), expected, path);
      const white = document.querySelectorAll("#app-nav [data-navigate].text-white").length;
      assert.equal(white, 17 - expected.length, path);
    }
  });

  test("unknown paths say so, path and all", async () => {
    const { router } = await started("/");
    for (const path of ["/terms", "/transactions/", "/x?<b>"]) {
      await router.dispatch(path);
      assert.equal(document.getElementById("main-content").textContent, `Page not found: ${path}`);
    }
    assert.equal(document.querySelector("#main-content b"), null);
  });

  test("navigate pushes the path and hands the query to the action", async () => {
    const { router } = await started("/");
    router.navigate("/transactions?account_id=3");
    await settle();
    assert.equal(window.location.pathname + window.location.search, "/transactions?account_id=3");
    assert.deepEqual(served.at(-1), ["Transactions", "index", { account_id: "3" }]);
  });

  test("page controllers load before or without the router and still navigate", async () => {
    // Loaded first, the controller base once closed a module cycle through
    // the route table and left its subclasses extending an uninitialised class.
    const first = newPage();
    const { ApplicationController } = await first.import(
      "js/mvc/controllers/application_controller.js",
    );
    const { BudgetsController } = await first.import("js/mvc/controllers/budgets_controller.js");
    assert.ok(new BudgetsController() instanceof ApplicationController);
    const router = await first.import("js/router.js");
    const { routes } = await first.import("js/routes.js");
    const { route } = await first.import("js/route.js");
    routes.splice(0, routes.length, route("/reports", C.Reports, "index"));
    document.body.innerHTML = `<main id="main-content"></main>`;
    router.initRouter();
    await settle();
    new ApplicationController().navigate("/reports?x=1");
    assert.equal(window.location.pathname + window.location.search, "/reports?x=1");
    await settle();
    assert.deepEqual(served.at(-1), ["Reports", "index", { x: "1" }]);

    // With no router loaded yet, navigating loads it and dispatches.
    document.getElementById("main-content").replaceChildren();
    const alone = newPage();
    const base = await alone.import("js/mvc/controllers/application_controller.js");
    new base.ApplicationController().navigate("/nowhere");
    const main = document.getElementById("main-content");
    // A fresh page loads the whole route table first; give it time on a busy machine.
    for (let i = 0; i < 1000 && !main.textContent; i++) await settle(10);
    assert.equal(main.textContent, "Page not found: /nowhere");
    assert.equal(window.location.pathname, "/nowhere");
  });

  test("history moves dispatch again", async () => {
    const { router } = await started("/");
    router.navigate("/accounts/4");
    await settle();
    router.navigate("/reports");
    await settle();
    window.history.back();
    await settle(20);
    assert.deepEqual(served.at(-1), ["Accounts", "show", { id: "4" }]);
    window.history.forward();
    await settle(20);
    assert.deepEqual(served.at(-1), ["Reports", "index", {}]);
  });

  test("clicks on or inside data-navigate elements navigate; others pass", async () => {
    await started("/");
    const main = document.getElementById("main-content");
    main.innerHTML = `<a href="/data" data-navigate="/data"><span id="inner">go</span></a>
      <button id="btn" data-navigate="/billing">b</button>
      <a id="plain" href="#top">plain</a>`;
    const click = (el) =>
      el.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));

    assert.equal(click(document.getElementById("inner")), false, "default prevented");
    await settle();
    assert.deepEqual(served.at(-1), ["Data", "show", {}]);
    click(document.getElementById("btn"));
    await settle();
    assert.equal(window.location.pathname, "/billing");
    const before = served.length;
    assert.equal(click(document.getElementById("plain")), true);
    await settle();
    assert.equal(served.length, before);
  });

  test("the window's own document name opens the root", async () => {
    await started("/index.html");
    assert.equal(window.location.pathname, "/");
    assert.deepEqual(served.at(-1), ["Dashboard", "show", {}]);
  });

  test("a failing action is shown, can be dismissed, and leaves the shell working", async () => {
    const { page, router, routes, route } = await started("/");
    class Broken {
      async show() {
        throw new Error("no such table: budgets");
      }
    }
    routes.unshift(route("/broken", Broken, "show"));
    const flashes = () => [...document.querySelectorAll("#flash-container [data-failure]")];

    await assert.rejects(router.dispatch("/broken"), /no such table: budgets/);
    assert.deepEqual(
      flashes().map((f) => f.textContent.trim()),
      ["Something went wrong: no such table: budgets✕"],
    );
    assert.equal(flashes()[0].getAttribute("role"), "alert");
    flashes()[0]
      .querySelector("[data-dismiss-flash]")
      .dispatchEvent(new MouseEvent("click", { bubbles: true }));
    assert.deepEqual(flashes(), []);

    // Each page starts without the messages of the one before; failures of
    // one page pile up to three at most, and an error is reported once.
    await router.dispatch("/broken").catch(() => {});
    await router.dispatch("/broken").catch(() => {});
    assert.equal(flashes().length, 1);
    const { reportFailure } = await page.import("js/failure_report.js");
    const once = new Error("once");
    for (const error of [once, once, new Error("b"), new Error("c")]) reportFailure(error);
    assert.deepEqual(
      flashes().map((f) => f.querySelector("span").textContent),
      ["Something went wrong: once", "Something went wrong: b", "Something went wrong: c"],
    );
    document
      .querySelector('#app-nav [data-navigate="/reports"]')
      .dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    await settle();
    assert.deepEqual(served.at(-1), ["Reports", "index", {}]);
    assert.deepEqual(flashes(), []);
  });

  test("a page controller that cannot load is reported like a failing action", async () => {
    const { router, routes, route, page } = await started("/");
    const { onFirstUse } = await page.import("js/route.js");
    routes.unshift(
      route(
        "/gone",
        onFirstUse("GoneController", () => Promise.reject(new Error("404 gone.js"))),
        "show",
      ),
      route(
        "/unnamed",
        onFirstUse("MissingController", async () => ({})),
        "show",
      ),
    );
    await assert.rejects(router.dispatch("/gone"), /404 gone\.js/);
    await assert.rejects(router.dispatch("/unnamed"), /MissingController/);
    const flashes = [...document.querySelectorAll("#flash-container [data-failure] span")];
    assert.deepEqual(
      flashes.map((f) => f.textContent),
      ["Something went wrong: the module of MissingController does not export it"],
    );
  });

  test("a page still loading its controller gives way to a later one", async () => {
    const { router, routes, route, page } = await started("/");
    const { onFirstUse } = await page.import("js/route.js");
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const Slow = controllerNamed("Slow");
    routes.unshift(
      route(
        "/slow/N",
        onFirstUse("Slow", () => held.then(() => ({ Slow }))),
        "show",
        ["id"],
      ),
    );
    const slow = router.dispatch("/slow/1");
    await router.dispatch("/reports");
    release();
    await slow;
    assert.deepEqual(served.at(-1), ["Reports", "index", {}]);
    // Loaded once, it serves its next visit.
    await router.dispatch("/slow/2");
    assert.deepEqual(served.at(-1), ["Slow", "show", { id: "2" }]);
  });

  test("a page's controller can load ahead of its dispatch, and a failure shows on it", async () => {
    const { router, routes, route, page } = await started("/");
    const { onFirstUse } = await page.import("js/route.js");
    const Early = controllerNamed("Early");
    const loads = [];
    routes.unshift(
      route(
        "/early",
        onFirstUse("Early", async () => loads.push("early") && { Early }),
        "show",
      ),
      route(
        "/lost",
        onFirstUse("Lost", () => Promise.reject(new Error("offline"))),
        "show",
      ),
      route(
        "/",
        onFirstUse("Home", async () => loads.push("home") && {}),
        "show",
      ),
    );
    // The window's document name stands for the root.
    for (const path of ["/early", "/lost", "/nowhere", "/index.html"]) router.preloadPage(path);
    await settle();
    assert.deepEqual(loads, ["early", "home"]);
    await router.dispatch("/early");
    assert.deepEqual(served.at(-1), ["Early", "show", {}]);
    await assert.rejects(router.dispatch("/lost"), /offline/);
  });

  test("a page is drawn into the content area", async () => {
    const { page } = await started("/");
    const { ApplicationController } = await page.import(
      "js/mvc/controllers/application_controller.js",
    );
    new ApplicationController().render("<h1>Hi</h1>");
    assert.equal(document.querySelector("#main-content h1").textContent, "Hi");
  });
});

describe("dialogs", () => {
  let controller;
  beforeEach(async () => {
    installDom();
    const page = newPage();
    // The router first, as boot loads it: the page controllers it routes to
    // extend ApplicationController.
    await page.import("js/router.js");
    const { shell } = await page.import("js/mvc/views/layouts/shell.js");
    const { ApplicationController } = await page.import(
      "js/mvc/controllers/application_controller.js",
    );
    const { modal } = await page.import("js/mvc/views/layouts/application.js");
    document.body.innerHTML = shell("/");
    controller = new ApplicationController();
    controller.open = (onClose) =>
      controller.renderModal(
        modal(
          "Title",
          `<p id="inside">body</p><button id="cancel" data-close-modal>Cancel</button>`,
        ),
        {
          onClose,
        },
      );
  });
  afterEach(uninstallDom);

  const slot = () => document.getElementById("modal");
  const click = (el) => el.dispatchEvent(new MouseEvent("click", { bubbles: true }));

  test("closes on the backdrop, not inside the dialog, and calls onClose once", () => {
    let closed = 0;
    controller.open(() => closed++);
    click(document.getElementById("inside"));
    assert.notEqual(slot().innerHTML, "");
    click(slot().firstElementChild);
    click(slot());
    assert.equal(slot().innerHTML, "");
    assert.equal(closed, 1);
  });

  test("closes on any data-close-modal element, also one drawn later", () => {
    let closed = 0;
    controller.open(() => closed++);
    click(document.getElementById("cancel"));
    assert.equal(slot().innerHTML, "");
    controller.open(() => closed++);
    slot()
      .querySelector("[role=dialog]")
      .insertAdjacentHTML("beforeend", `<a id="late" data-close-modal>x</a>`);
    click(document.getElementById("late"));
    assert.equal(closed, 2);
  });

  test("a second dialog replaces the first without closing it", () => {
    const closed = [];
    controller.open(() => closed.push("first"));
    controller.open(() => closed.push("second"));
    click(slot().firstElementChild);
    assert.deepEqual(closed, ["second"]);
  });

  test("works without onClose", () => {
    controller.renderModal(`<div id="bd"><div>box</div></div>`);
    click(document.getElementById("bd"));
    assert.equal(slot().innerHTML, "");
  });
});

describe("confirmDialog", () => {
  test("asks the native dialog and is true only on OK", async () => {
    hostDouble.reset();
    const { confirmDialog } = await newPage().import("js/confirm_dialog.js");
    hostDouble.confirmAnswers = [true, false];
    assert.equal(await confirmDialog("Delete this?"), true);
    assert.equal(await confirmDialog("Delete that?"), false);
    const asks = hostDouble.calls.filter((c) => c.op === "dialogConfirm").map((c) => c.args);
    assert.deepEqual(asks[0], ["Delete this?", { title: "Quenfold", kind: "warning" }]);
    hostDouble.failNext("dialogConfirm", "no display");
    await assert.rejects(confirmDialog("Delete?"), /no display/);
  });
});
