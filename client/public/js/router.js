// Maps the window's path to one action of a fresh page controller, keeps the
// history in step and marks the active navigation links.
import { routes } from "./routes.js";
import { controllerClass } from "./route.js";
import { isActiveLink } from "./mvc/views/layouts/shell.js";
import { setNavigator } from "./navigation.js";
import { clearFailures, reportFailure } from "./failure_report.js";

export function matchRoute(path, table = routes) {
  const bare = path.split("?")[0];
  for (const route of table) {
    const match = route.pattern.exec(bare);
    if (!match) continue;
    const params = {};
    route.params.forEach((name, i) => {
      params[name] = match[i + 1];
    });
    return { route, params };
  }
  return null;
}

// Captured parameters, then the query of the window's location on top.
export function buildParams(captured, search) {
  const params = { ...captured };
  for (const [name, value] of new URLSearchParams(search)) params[name] = value;
  return params;
}

export function markActiveLinks(path) {
  const nav = document.getElementById("app-nav");
  if (!nav) return;
  for (const link of nav.querySelectorAll("[data-navigate]")) {
    const target = link.getAttribute("data-navigate") || link.getAttribute("href") || "";
    const active = isActiveLink(target, path);
    link.classList.toggle("text-yellow-400", active);
    link.classList.toggle("text-white", !active);
  }
}

// The path the window opens on, which the router shows as the root "/".
const DOCUMENT_PATH = "/index.html";

function showNotFound(path) {
  const main = document.getElementById("main-content");
  if (!main) return;
  const p = document.createElement("p");
  p.className = "text-sm font-mono text-gray-600";
  p.textContent = `Page not found: ${path}`;
  main.replaceChildren(p);
}

// A failing action is shown to the user and still rejects, so that it also
// reaches the page's unhandled-error report. A page whose controller is still
// loading when another dispatch starts is dropped: the later page is the one
// the window should show.
let dispatches = 0;

export async function dispatch(path, table = routes) {
  const turn = ++dispatches;
  markActiveLinks(path);
  clearFailures();
  const found = matchRoute(path, table);
  if (!found) {
    showNotFound(path);
    return;
  }
  const params = buildParams(found.params, window.location.search);
  try {
    const Controller = await controllerClass(found.route.controller);
    if (turn !== dispatches) return;
    const controller = new Controller();
    const action = controller[found.route.action];
    if (typeof action !== "function") {
      throw new Error(`${Controller.name} has no action ${found.route.action}`);
    }
    await action.call(controller, params);
  } catch (error) {
    reportFailure(error);
    throw error;
  }
}

// Starts loading the controller of path's page, so that it is ready when the
// router dispatches there; a failure shows when it does.
export function preloadPage(path) {
  const found = matchRoute(path === DOCUMENT_PATH ? "/" : path);
  if (found) void Promise.resolve(controllerClass(found.route.controller)).catch(() => {});
}

// Returns at once; the page draws when its action gets there.
export function navigate(path) {
  window.history.pushState({}, "", path);
  void dispatch(path);
}
setNavigator(navigate);

function onClick(event) {
  const link = event.target instanceof Element ? event.target.closest("[data-navigate]") : null;
  if (!link) return;
  event.preventDefault();
  navigate(link.getAttribute("data-navigate") || link.getAttribute("href"));
}

function onPopState() {
  void dispatch(window.location.pathname);
}

// Resolves once the window's first page is drawn.
export function initRouter() {
  // The window opens on the document's own name; the app's root is "/".
  if (window.location.pathname === DOCUMENT_PATH) {
    window.history.replaceState(window.history.state, "", `/${window.location.search}`);
  }
  window.addEventListener("popstate", onPopState);
  document.addEventListener("click", onClick);
  // Start-up time to the first page, as profilers and the benchmarks read it.
  const firstPage = dispatch(window.location.pathname);
  void firstPage.then(() => performance.mark("quenfold:first-page-drawn"));
  return firstPage;
}
