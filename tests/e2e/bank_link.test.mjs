// Connecting a bank with the real program, the real sandbox proxy and its
// link widget stand-in, in the program's own link window.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { sandboxMissing, startSandbox } from "../../client/test/proxy/support/sandbox.mjs";
import { waitFor } from "./support/app.mjs";
import { startSignedIn } from "./support/signed_in.mjs";
import { signUp, spendBalanceDownTo } from "./support/sandbox_account.mjs";

describe("bank linking in the link window", { skip: sandboxMissing }, () => {
  let sandbox;
  let app;
  let account;
  let mainHandle;
  before(async () => {
    sandbox = await startSandbox();
    account = await signUp(sandbox);
    app = await startSignedIn({
      session: { tvn_token: account.token, tvn_refresh_token: account.refresh_token },
    });
    await app.session.execute("localStorage.setItem('tvn_base_url', arguments[0]);", [
      sandbox.baseUrl,
    ]);
    mainHandle = await app.session.windowHandle();
  });
  after(async () => {
    await app?.stop();
    await sandbox?.stop();
  });

  const session = () => app.session;
  const path = () => session().execute("return location.pathname");

  // Opens "/banks/link" and moves into the link window's widget overlay.
  async function openLinkWindow() {
    await session().switchToWindow(mainHandle);
    await app.go("/banks/link");
    const handles = await waitFor(
      async () => {
        const all = await session().windowHandles();
        return all.length === 2 && all;
      },
      { message: "the link window" },
    );
    await session().switchToWindow(handles.find((h) => h !== mainHandle));
    const frame = await app.waitForElement("iframe[id^=plaid-link-iframe]", { timeout: 30000 });
    await session().switchToFrame(frame);
    await waitFor(
      () =>
        session().execute(
          "return location.pathname === '/link/v2/stable/overlay.html' && document.readyState === 'complete'",
        ),
      { message: "the overlay" },
    );
  }

  // Clicks the overlay's button with that text; the link window may close
  // after it, so the driver goes back to the main window.
  async function choose(text) {
    await waitFor(
      () =>
        session().execute(
          "return [...document.querySelectorAll('button')].some((b) => b.textContent === arguments[0])",
          [text],
        ),
      { message: `the button ${text}` },
    );
    await session().execute(
      "const b = [...document.querySelectorAll('button')].find((b) => b.textContent === arguments[0]); setTimeout(() => b.click(), 100);",
      [text],
    );
    await session().switchToWindow(mainHandle);
  }

  async function linkWindowGone() {
    await waitFor(async () => (await session().windowHandles()).length === 1, {
      timeout: 30000,
      message: "the link window to close",
    });
  }

  test("a bank linked in the link window shows on the accounts page; linking it again adds no rows", async () => {
    await openLinkWindow();
    await choose("Larkspur Community Bank");
    await linkWindowGone();
    await app.at("/accounts", "[data-disconnect]");
    const page = await app.textOf("#main-content");
    assert.match(page, /Larkspur Community Bank/i);
    assert.match(page, /EVERYDAY CHECKING/i);
    const first = await app.sql(
      "SELECT id, plaid_account_id, mask, current_balance FROM accounts ORDER BY id",
    );
    assert.deepEqual(
      first.map((a) => a.mask),
      ["0001", "0002", "3333"],
    );
    assert.ok(first.every((a) => typeof a.current_balance === "number"));

    await openLinkWindow();
    await choose("Larkspur Community Bank");
    await linkWindowGone();
    await waitFor(async () => (await app.sql("SELECT COUNT(*) AS n FROM plaid_items"))[0].n === 2, {
      message: "the second connection",
    });
    await app.at("/accounts", "[data-disconnect]");
    const second = await app.sql(
      "SELECT id, plaid_account_id, plaid_item_id FROM accounts ORDER BY id",
    );
    assert.deepEqual(
      second.map((a) => a.id),
      first.map((a) => a.id),
    );
    assert.ok(second.every((a, i) => a.plaid_account_id !== first[i].plaid_account_id));
    assert.equal(new Set(second.map((a) => a.plaid_item_id)).size, 1);
  });

  test('"Exit" returns the main window from /banks/link to /accounts', async () => {
    await openLinkWindow();
    await choose("Exit");
    await linkWindowGone();
    await waitFor(async () => (await path()) === "/accounts", { message: "/accounts" });
  });

  test("a failing bank shows its message in the link window, and a second window is refused", async () => {
    await openLinkWindow();
    await choose("Broken Bank");
    // The link window stays with the error box; the main window keeps waiting.
    const handles = await session().windowHandles();
    assert.equal(handles.length, 2);
    await session().switchToWindow(handles.find((h) => h !== mainHandle));
    const box = await waitFor(async () => {
      const text = await session().execute(
        "const e = document.getElementById('plaid-link-error'); return e && !e.classList.contains('hidden') && e.textContent",
      );
      return text;
    });
    assert.equal(box, "Error: Broken Bank is not responding right now. Please try again later.");

    await session().switchToWindow(mainHandle);
    assert.equal(await path(), "/banks/link");
    await app.go("/banks/link");
    const refused = await waitFor(() =>
      session().execute(
        "const s = document.getElementById('plaid-status'); return s && s.textContent.includes('Could not open') && s.textContent.trim()",
      ),
    );
    assert.equal(
      refused,
      'Could not open bank connection window: window.create: a window labelled "plaid-link" already exists',
    );
    // Close the stuck window as the user would.
    await session().switchToWindow(handles.find((h) => h !== mainHandle));
    await session().execute(
      "setTimeout(() => import('/js/host-bindings.js').then((h) => h.getCurrentWebviewWindow().close()), 100);",
    );
    await session().switchToWindow(mainHandle);
    await linkWindowGone();
  });

  test("a link with too small a balance ends on /billing", async () => {
    await spendBalanceDownTo(sandbox, account.token, 29);
    await openLinkWindow();
    await choose("Ironbridge Credit Union");
    await linkWindowGone();
    await waitFor(async () => (await path()) === "/billing", { message: "/billing" });
    assert.equal((await app.sql("SELECT COUNT(*) AS n FROM plaid_items"))[0].n, 2);
  });
});
