// The main window in jsdom: shell, behaviours and router over a migrated
// database behind the host double, for page-level tests.
//
//   const app = await openApp("/budgets/2024-03");
//   await app.until(() => document.getElementById("group_1"));
//   app.close();
import { installDom, uninstallDom, settle } from "../support/dom.mjs";
import { hostDouble } from "../support/host-bindings-double.mjs";

const { startBehaviours, loadRemainingBehaviours } = await import("../../public/js/boot.js");
const { shell } = await import("../../public/js/mvc/views/layouts/shell.js");
const { initRouter, navigate } = await import("../../public/js/router.js");

export { hostDouble, settle };

// Node has globals of these names; client code must see the window's.
const SHADOWED = ["Event", "CustomEvent", "EventTarget", "FormData"];
const nodeGlobals = Object.fromEntries(
  SHADOWED.map((key) => [key, Object.getOwnPropertyDescriptor(globalThis, key)]),
);

function useWindowGlobals(window) {
  for (const key of SHADOWED) {
    Object.defineProperty(globalThis, key, { configurable: true, get: () => window[key] });
  }
}

function restoreNodeGlobals() {
  for (const key of SHADOWED) Object.defineProperty(globalThis, key, nodeGlobals[key]);
}

export async function openApp(path) {
  const dom = installDom({ url: `http://app.test${path}` });
  useWindowGlobals(dom.window);
  const application = startBehaviours(document.documentElement);
  // The window loads most behaviours when a page first names them, long
  // before a user can click; tests click at once, so every one is ready first.
  await loadRemainingBehaviours();
  document.body.innerHTML = shell(path);
  // A failing first page has been reported in the window; tests read it there.
  await initRouter().catch(() => {});
  await settle();
  return {
    dom,
    application,
    navigate,
    main: () => document.getElementById("main-content"),
    modal: () => document.getElementById("modal"),
    // Waits until `probe` returns something truthy (pages draw asynchronously).
    async until(probe, what = String(probe)) {
      for (let i = 0; i < 200; i++) {
        const value = await probe();
        if (value) return value;
        await settle(5);
      }
      throw new Error(`timed out waiting for ${what}`);
    },
    close() {
      application.stop();
      uninstallDom();
      restoreNodeGlobals();
    },
  };
}

// The element's text with its text nodes joined by blanks, whitespace folded.
export function text(el) {
  if (!el) return "";
  const walker = el.ownerDocument.createTreeWalker(el, 4 /* text nodes */);
  const parts = [];
  while (walker.nextNode()) parts.push(walker.currentNode.nodeValue);
  return parts.join(" ").replace(/\s+/g, " ").trim();
}
