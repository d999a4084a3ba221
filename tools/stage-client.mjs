// Lays out the built-in client as the executable embeds it: the sources of
// client/public, the vendored libraries from node_modules, the generated
// utility stylesheet and the build settings module.
//
//   node tools/stage-client.mjs --out DIR [--proxy-base-url URL] [--version X.Y.Z] [--release]
//
// A release build loads the card-payment and bank-link scripts from their
// real hosts; a development build takes them from the proxy it talks to. Every
// page gets the content policy of tools/content_policy.mjs for that build.
import { cpSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { outsideSources, releaseScriptOrigins, withContentPolicy } from "./content_policy.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const out = resolve(option("--out", join(root, "build", "client")));
const proxyBaseUrl = option("--proxy-base-url", "http://127.0.0.1:47630");
const version = option("--version", "0.0.0");
const release = args.includes("--release");

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
cpSync(join(root, "client", "public"), out, { recursive: true });

const assets = join(out, "assets");
mkdirSync(assets, { recursive: true });
const modules = join(root, "node_modules");
cpSync(join(modules, "@hotwired/stimulus/dist/stimulus.js"), join(assets, "stimulus.js"));
cpSync(join(modules, "chart.js/dist/chart.umd.min.js"), join(assets, "chart.umd.min.js"));
// The cost confirmation is also served under /assets/, byte for byte the same.
cpSync(join(out, "js", "capability_confirm.js"), join(assets, "capability_confirm.js"));
// papaparse ships as a script that defines `Papa`; the client imports it as
// a module, so the script runs inside a function that hands back its export.
const papaparse = readFileSync(join(modules, "papaparse/papaparse.min.js"), "utf8");
writeFileSync(
  join(assets, "papaparse.js"),
  [
    "// papaparse, as a module. Generated at build time from node_modules.",
    "const module = { exports: {} };",
    "(function (module, exports, define) {",
    papaparse,
    "}).call(globalThis, module, module.exports, undefined);",
    "export default module.exports;",
    "",
  ].join("\n"),
);

execFileSync(
  process.execPath,
  [
    join(modules, "@tailwindcss/cli/dist/index.mjs"),
    "--input",
    join(root, "client", "tailwind.css"),
    "--output",
    join(assets, "tailwind.css"),
    "--minify",
  ],
  { cwd: root, stdio: ["ignore", "ignore", "inherit"] },
);

writeFileSync(
  join(out, "js", "build_config.js"),
  [
    "// Generated at build time.",
    `export const DEFAULT_PROXY_BASE_URL = ${JSON.stringify(proxyBaseUrl)};`,
    `export const RELEASE_BUILD = ${release};`,
    `export const APP_VERSION = ${JSON.stringify(version)};`,
    "",
  ].join("\n"),
);

const outside = outsideSources({
  release,
  releaseOrigins: releaseScriptOrigins(
    readFileSync(join(root, "client", "public", "js", "outside_scripts.js"), "utf8"),
  ),
  proxyBaseUrl,
});
for (const entry of readdirSync(out, { recursive: true })) {
  if (!String(entry).endsWith(".html")) continue;
  const page = join(out, String(entry));
  writeFileSync(page, withContentPolicy(String(entry), readFileSync(page, "utf8"), { outside }));
}
