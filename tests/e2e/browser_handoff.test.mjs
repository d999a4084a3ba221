// A bank that signs in through its own site: the link window hands the flow
// to the user's default browser (headless chromium here, set up through a
// desktop entry in the test's XDG directories), the browser finishes it on
// the local asset server, and the quenfold:// deep link it ends with comes
// back through a second launch of the program, as the desktop would pass it.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { sandboxMissing, startSandbox } from "../../client/test/proxy/support/sandbox.mjs";
import { LOCAL_SERVER, makeDirs, startApp, waitFor } from "./support/app.mjs";
import { chromiumMissing, useChromiumAsBrowser } from "./support/chromium.mjs";
import { signUp } from "./support/sandbox_account.mjs";

const answers = (url) =>
  fetch(url).then(
    () => true,
    () => false,
  );

describe(
  "the browser hand-off of a redirecting bank",
  { skip: sandboxMissing || chromiumMissing },
  () => {
    let sandbox;
    let app;
    let browser;
    let account;
    before(async () => {
      sandbox = await startSandbox();
      account = await signUp(sandbox);
      const dirs = makeDirs();
      mkdirSync(dirs.appData, { recursive: true });
      writeFileSync(
        join(dirs.appData, "auth.json"),
        JSON.stringify({ tvn_token: account.token, tvn_refresh_token: account.refresh_token }),
      );
      browser = useChromiumAsBrowser(dirs);
      // The browser must reach this program's local asset server; another
      // program on the machine may hold the fixed port for a while.
      await waitFor(async () => !(await answers(`${LOCAL_SERVER}/`)), {
        timeout: 120000,
        interval: 500,
        message: "port 47629 to be free",
      });
      app = await startApp({ dirs });
      await app.session.execute("localStorage.setItem('tvn_base_url', arguments[0]);", [
        sandbox.baseUrl,
      ]);
    });
    after(async () => {
      browser?.stop();
      await app?.stop();
      await sandbox?.stop();
    });

    test("consent in the browser ends in the program with the bank's accounts", async () => {
      const { session } = app;
      const main = await session.windowHandle();
      await session.execute("import('/js/router.js').then((m) => m.navigate('/banks/link'))");
      const handles = await waitFor(async () => {
        const all = await session.windowHandles();
        return all.length === 2 && all;
      });
      await session.switchToWindow(handles.find((h) => h !== main));
      const frame = await app.waitForElement("iframe[id^=plaid-link-iframe]", { timeout: 30000 });
      await session.switchToFrame(frame);
      await waitFor(() =>
        session.execute(
          "return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Meridian Peaks Bank')",
        ),
      );
      await session.execute(
        "setTimeout(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Meridian Peaks Bank').click(), 100);",
      );
      await session.switchToWindow(main);
      // The link window hands off and closes without a result.
      await waitFor(async () => (await session.windowHandles()).length === 1, {
        timeout: 30000,
        message: "the link window to close",
      });
      assert.equal(await session.execute("return location.pathname"), "/banks/link");

      const tab = await browser.tab();
      const onPage = (url) => url.startsWith(`${LOCAL_SERVER}/plaid_link_window.html`);
      const overlay = { frameUrl: (url) => url.includes("/link/v2/stable/overlay.html") };
      await tab
        .clickButton("Meridian Peaks Bank", { ...overlay, timeout: 90000 })
        .catch(async (error) => {
          const state = await tab.evaluate(
            "JSON.stringify({ href: location.href, body: document.body.innerText, frames: [...document.querySelectorAll('iframe')].map((f) => f.src) })",
          );
          const { frameTree } = await tab.connection.send("Page.getFrameTree");
          throw new Error(
            `${error.message}\n${state}\n${JSON.stringify(frameTree).slice(0, 800)}\n${browser.log().slice(-1500)}`,
          );
        });
      // The bank's consent page, then back to the local asset server.
      await waitFor(
        async () => (await tab.evaluate("location.pathname")) === "/link/oauth/consent",
        {
          timeout: 30000,
          message: "the consent page",
        },
      );
      await tab.clickButton("Allow");
      const deepLink = await waitFor(() => tab.externalNavigations[0], {
        timeout: 60000,
        message: `the deep link (browser log: ${browser.log().slice(-500)})`,
      });
      assert.match(deepLink, /^quenfold:\/\/plaid-link-success\?data=[A-Za-z0-9_-]+$/);
      const finalUrl = await tab.evaluate("location.href");
      assert.ok(onPage(finalUrl), finalUrl);
      assert.ok(!finalUrl.includes("access_token"), "the access token left the address bar");
      assert.equal(
        await tab.evaluate("document.getElementById('plaid-link-status').textContent"),
        "Done!",
      );

      // The desktop hands the link to a second launch, which hands it on.
      const launch = await app.launchAgain([deepLink]);
      assert.equal(launch.code, 0, launch.stderr);
      await waitFor(
        async () => (await session.execute("return location.pathname")) === "/accounts",
        {
          message: "/accounts",
        },
      );
      const rows = await app.call(
        `h.SqlDatabase.load("sqlite:quenfold.db").then((db) => db.select(
          "SELECT p.institution_name, a.mask FROM accounts a JOIN plaid_items p ON p.id = a.plaid_item_id ORDER BY a.mask"))`,
      );
      assert.deepEqual(rows, {
        ok: true,
        value: ["4401", "4402", "9901"].map((mask) => ({
          institution_name: "Meridian Peaks Bank",
          mask,
        })),
      });
      assert.equal((await session.windowHandles()).length, 1);
    });
  },
);
