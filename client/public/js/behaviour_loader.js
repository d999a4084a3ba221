// Registers the UI behaviours with the behaviour application. A behaviour
// given as a class is registered at once. One given as `load` (a function
// importing its module) is registered once its module has loaded, which
// starts the first time an element under `root` lists its name in a
// `data-controller` attribute, whether drawn with a page or set later, or
// when `loadAll` asks for every one (it resolves once they are registered).
// The application then binds every element naming the behaviour. A module
// that fails to load is reported like a failing action and tried again the
// next time it is asked for.
//
//   const { loadAll } = registerBehaviours(application, behaviours, document.documentElement);
import { reportFailure } from "./failure_report.js";

const TAG = "[application]";
const ELEMENT_NODE = 1;

export function registerBehaviours(application, table, root) {
  const waiting = new Map();
  for (const { name, behaviour, load } of table) {
    if (behaviour) application.register(name, behaviour);
    else waiting.set(name, load);
  }
  let unloaded = waiting.size;
  let observer = null;

  // Resolves once each named behaviour has been registered or reported.
  function loadNamed(names) {
    const loads = [];
    for (const name of names) {
      const load = waiting.get(name);
      if (!load) continue;
      waiting.delete(name);
      const registered = Promise.resolve()
        .then(load)
        .then(
          (module) => {
            application.register(name, module.default);
            if (--unloaded === 0) observer?.disconnect();
          },
          (error) => {
            waiting.set(name, load);
            console.error(TAG, `the behaviour "${name}" did not load:`, error?.message ?? error);
            reportFailure(error);
          },
        );
      loads.push(registered);
    }
    return Promise.all(loads);
  }
  const loadListed = (list) => loadNamed(String(list ?? "").split(/\s+/));
  function scan(node) {
    if (node.nodeType !== ELEMENT_NODE) return;
    loadListed(node.getAttribute("data-controller"));
    for (const el of node.querySelectorAll("[data-controller]")) {
      loadListed(el.getAttribute("data-controller"));
    }
  }

  if (unloaded > 0) {
    const view = root.ownerDocument.defaultView;
    observer = new view.MutationObserver((records) => {
      if (waiting.size === 0) return;
      for (const record of records) {
        if (record.type === "attributes") loadListed(record.target.getAttribute("data-controller"));
        else for (const node of record.addedNodes) scan(node);
      }
    });
    observer.observe(root, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ["data-controller"],
    });
    scan(root);
  }
  return { loadAll: () => loadNamed([...waiting.keys()]) };
}
