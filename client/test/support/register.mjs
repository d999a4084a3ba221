// Loads the built-in client's modules unchanged under Node's test runner.
//
//   node --import ./client/test/support/register.mjs --test client/test/
//
// (`make test-client` and tools/test.sh run exactly that.) Once registered:
// - imports of js/host-bindings.js resolve to ./host-bindings-double.mjs, so a
//   test imports `hostDouble` from there to steer the "host";
// - the bare names of the import map in client/public/index.html resolve as
//   the web view resolves them, and absolute paths ("/js/...") resolve inside
//   client/public; files that exist only in the staged client (the behaviour
//   library, build_config.js) come from node_modules and ./staged/;
// - `loadClient(path)` from ./page.mjs imports a client module as a fresh page
//   load would: every client module it reaches is a new instance (own storage
//   adapter, own state), while the host double stays shared.
// For DOM tests, call `installDom()` from ./dom.mjs first.
import { register } from "node:module";

register("./hooks.mjs", import.meta.url);
