// A jsdom document installed as the global window for DOM tests.
//
//   const dom = installDom({ url: "http://app.test/budgets" });
//   ... document.body, history.pushState, dispatching events ...
//   dom.navigations  // full page loads the page asked for (jsdom does not load them)
//   dom.intersect(element)  // fire the IntersectionObserver watching element
import { JSDOM, VirtualConsole } from "jsdom";

const installed = new Set();

export function installDom({
  url = "http://app.test/",
  html = "<!doctype html><html><body></body></html>",
} = {}) {
  uninstallDom();
  const virtualConsole = new VirtualConsole();
  const navigations = [];
  virtualConsole.on("jsdomError", (error) => {
    const m = /Not implemented: navigation \(except hash changes\)/.exec(error.message);
    if (m) navigations.push(error);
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
    if (key in globalThis) continue;
    Object.defineProperty(globalThis, key, {
      configurable: true,
      get: () => window[key],
    });
    installed.add(key);
  }
  for (const key of ["window", "document", "navigator", "location", "history"]) {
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
  installed.clear();
}

// Lets pending promise callbacks and timers of zero delay run.
export function settle(ms = 0) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
