// One entry of the route table, compiled to an anchored regular expression.
const SEGMENT = { N: "(\\d+)", M: "([^/]+)" };

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export function route(path, controller, action, params = []) {
  const segments = path.split("/");
  const source = segments
    .map((s) => (Object.hasOwn(SEGMENT, s) ? SEGMENT[s] : escapeRegExp(s)))
    .join("/");
  const pattern = new RegExp(`^${source}$`);
  const groups = segments.filter((s) => Object.hasOwn(SEGMENT, s)).length;
  if (groups !== params.length) {
    throw new Error(`route ${path}: ${groups} captured parts but ${params.length} parameter names`);
  }
  return { path, pattern, controller, action, params };
}

// A page controller that the route table names before its module is loaded:
// `load` imports the module, whose export `name` is the controller class.
class DeferredController {
  #load;

  constructor(name, load) {
    this.name = name;
    this.#load = load;
  }

  async load() {
    const module = await this.#load();
    const controller = module[this.name];
    if (typeof controller !== "function") {
      throw new Error(`the module of ${this.name} does not export it`);
    }
    return controller;
  }
}

export function onFirstUse(name, load) {
  return new DeferredController(name, load);
}

// The class behind a route's controller, loading its module first if need be.
export function controllerClass(controller) {
  return controller instanceof DeferredController ? controller.load() : controller;
}
