// Module resolution hooks installed by register.mjs; see the comment there.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const clientRoot = new URL("../../public/", import.meta.url);
const nodeModules = new URL("../../../node_modules/", import.meta.url);
const hostBindings = new URL("js/host-bindings.js", clientRoot).href;
const hostDouble = new URL("./host-bindings-double.mjs", import.meta.url).href;

// Files that only the staged client has, by their path in it.
const stagedOnly = new Map([
  ["/assets/stimulus.js", new URL("@hotwired/stimulus/dist/stimulus.js", nodeModules).href],
  ["/js/build_config.js", new URL("./staged/build_config.js", import.meta.url).href],
  ["/assets/capability_confirm.js", new URL("js/capability_confirm.js", clientRoot).href],
  ["/assets/papaparse.js", new URL("./staged/papaparse.mjs", import.meta.url).href],
]);
const esmWithoutTypeField = new Set([stagedOnly.get("/assets/stimulus.js")]);

function readImportMap() {
  const html = readFileSync(fileURLToPath(new URL("index.html", clientRoot)), "utf8");
  const match = /<script type="importmap">([\s\S]*?)<\/script>/.exec(html);
  return match ? JSON.parse(match[1]).imports : {};
}
const importMap = readImportMap();

function isClient(url) {
  return url?.startsWith(clientRoot.href);
}

function withoutQuery(url) {
  const u = new URL(url);
  u.search = "";
  return u.href;
}

// Maps a path of the built-in client ("/js/db.js") to a file URL.
function clientFile(path) {
  return stagedOnly.get(path) ?? new URL(path.replace(/^\//, ""), clientRoot).href;
}

function mapBare(specifier) {
  if (specifier in importMap) return importMap[specifier];
  for (const [prefix, target] of Object.entries(importMap)) {
    if (prefix.endsWith("/") && specifier.startsWith(prefix)) {
      return target + specifier.slice(prefix.length);
    }
  }
  return null;
}

export async function resolve(specifier, context, nextResolve) {
  const parent = context.parentURL;
  let page = isClient(parent) ? new URL(parent).searchParams.get("page") : null;
  let url = null;

  const mapped = mapBare(specifier);
  if (mapped !== null) {
    if (/^https?:/.test(mapped)) throw new Error(`remote module ${mapped} cannot load in tests`);
    url = clientFile(mapped);
  } else if (specifier.startsWith("/") && isClient(parent)) {
    url = clientFile(specifier);
  } else if (specifier.startsWith("file:")) {
    url = specifier;
  } else if ((specifier.startsWith("./") || specifier.startsWith("../")) && isClient(parent)) {
    url = new URL(specifier, parent).href;
  }
  if (url === null) return nextResolve(specifier, context);

  if (!isClient(parent) && isClient(url)) page = new URL(url).searchParams.get("page");
  const bare = withoutQuery(url);
  if (bare === hostBindings) return { url: hostDouble, shortCircuit: true };
  for (const [path, staged] of stagedOnly) {
    if (bare === clientFile(path) || bare === staged) url = staged;
  }
  if (page && isClient(url)) {
    const u = new URL(url);
    u.searchParams.set("page", page);
    url = u.href;
  }
  return { url, shortCircuit: true };
}

export async function load(url, context, nextLoad) {
  if (esmWithoutTypeField.has(withoutQuery(url))) {
    return nextLoad(url, { ...context, format: "module" });
  }
  return nextLoad(url, context);
}
