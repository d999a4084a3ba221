// `navigate` for code that the route table itself reaches (page controllers,
// behaviours). They cannot import the router: it imports the route table,
// which imports the page controllers, and a cycle of modules breaks on
// whichever class is still uninitialised when the loop closes. The router
// hands its `navigate` over when it loads; this module imports nothing.
let handler = null;

export function setNavigator(navigate) {
  handler = navigate;
}

// Adds a history entry for path and dispatches it; returns at once.
export function navigate(path) {
  if (handler) {
    handler(path);
    return;
  }
  // Only reached when the router has not been loaded yet, as in code that is
  // used on its own; loading it registers the handler.
  void import("./router.js").then((router) => router.navigate(path));
}
