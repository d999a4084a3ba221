// A jsdom document installed as the global window for DOM tests.
//
//   const dom = installDom({ url: "http://app.test/budgets" });
//   ... document.body, history.pushState, dispatching events ...
//   dom.navigations  // full page loads the page asked for (jsdom does not load them)
//   dom.intersect(element)  // fire the IntersectionObserver watching element
import { JSDOM, VirtualConsole } from "jsdom";

const installed = new Set();
// Node has its own versions of these; DOM code needs jsdom's.
const DOM_OVER_NODE = new Set(["Event", "EventTarget", "CustomEvent", "MessageEvent", "navigator"]);
const saved = new Map();

export function installDom({
  url = "http://app.test/",
  html = "<!doctype html><html><body></body></html>",
} = {}) {
  uninstallDom();
  const virtualConsole = new VirtualConsole();
  const navigations = [];
  virtualConsole.on("jsdomError", (error) => {
    if (/^Not implemented: navigation/.test(error.message)) navigations.push(error);
    else console.error(error);
  });
  const dom = new JSDOM(html, { url, pretendToBeVisual: true, virtualConsole });
  const { window } = dom;

  const observers = [];
  class FakeIntersectionObserver {
    constructor(callback, options = {}) {
      this.callback = callback;
      this.options = options;
      this.targets = new Set();
      observers.push(this);
    }
    observe(target) {
      this.targets.add(target);
    }
    unobserve(target) {
      this.targets.delete(target);
    }
    disconnect() {
      this.targets.clear();
    }
  }
  window.IntersectionObserver = FakeIntersectionObserver;

  for (const key of Object.getOwnPropertyNames(window)) {
    if (key in globalThis && !DOM_OVER_NODE.has(key)) continue;
    if (key in globalThis) saved.set(key, Object.getOwnPropertyDescriptor(globalThis, key));
    Object.defineProperty(globalThis, key, {
      configurable: true,
      get: () => window[key],
    });
    installed.add(key);
  }
  for (const key of ["window", "document", "navigator", "location", "history"]) {
    if (key in globalThis && !saved.has(key) && !installed.has(key)) {
      saved.set(key, Object.getOwnPropertyDescriptor(globalThis, key));
    }
    Object.defineProperty(globalThis, key, { configurable: true, get: () => window[key] });
    installed.add(key);
  }

  return {
    window,
    document: window.document,
    navigations,
    observers,
    intersect(target) {
      for (const o of observers) {
        if (o.targets.has(target)) o.callback([{ target, isIntersecting: true }], o);
      }
    },
  };
}

export function uninstallDom() {
  for (const key of installed) delete globalThis[key];
  for (const [key, descriptor] of saved)
    if (descriptor) Object.defineProperty(globalThis, key, descriptor);
  installed.clear();
  saved.clear();
}

// Lets pending promise callbacks and timers of zero delay run.
export function settle(ms = 0) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
