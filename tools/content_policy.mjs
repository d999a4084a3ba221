// The Content-Security-Policy of the built-in pages, put into every page when
// the client is staged, so that a page added later carries it too.
//
// Scripts come only from the program itself and the two outside script hosts
// (the card processor's and the bank-link widget's); frames only from the
// same; connections go to the program itself, to https: and to the loopback
// (the proxy's address can be changed at run time); no plug-in objects. A
// release build names the real outside hosts. A development build takes those
// scripts and frames from the sandbox proxy, on whatever loopback port it
// runs, so it allows the loopback in their place. The only inline script a
// page may have is its import map, allowed by the hash of its text.
import { createHash } from "node:crypto";

const LOOPBACK = ["http://127.0.0.1:*", "http://localhost:*"];
const IMPORT_MAP = /<script type="importmap">([\s\S]*?)<\/script>/g;
const ANY_SCRIPT = /<script\b([^>]*)>([\s\S]*?)<\/script>/g;
const INLINE_HANDLER = /<[a-z][^>]*\son[a-z]+\s*=/i;
const SCRIPT_URL = /\s(?:href|src|action)\s*=\s*["']?\s*javascript:/i;
// The page script that reports violations (see js/policy_violations.js).
export const VIOLATION_WATCH = "/js/policy_violations.js";

// The origins of the release addresses that outside_scripts.js declares as
// `const RELEASE_..._URL = "https://...";`.
export function releaseScriptOrigins(outsideScriptsSource) {
  const origins = [];
  for (const [, url] of outsideScriptsSource.matchAll(/RELEASE_\w+_URL\s*=\s*"([^"]+)"/g)) {
    const { origin, protocol } = new URL(url);
    if (protocol !== "https:") throw new Error(`outside script ${url} is not https`);
    if (!origins.includes(origin)) origins.push(origin);
  }
  if (origins.length === 0) throw new Error("outside_scripts.js declares no release addresses");
  return origins;
}

function isLoopback(url) {
  const { hostname } = new URL(url);
  return hostname === "127.0.0.1" || hostname === "localhost";
}

// The hosts outside scripts and frames may come from in this build.
export function outsideSources({ release, releaseOrigins, proxyBaseUrl }) {
  if (release) return releaseOrigins;
  const sources = [...LOOPBACK];
  if (proxyBaseUrl && !isLoopback(proxyBaseUrl)) sources.push(new URL(proxyBaseUrl).origin);
  return sources;
}

export function inlineScriptHashes(html) {
  return [...html.matchAll(IMPORT_MAP)].map(
    ([, text]) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`,
  );
}

export function contentPolicy({ outside, hashes = [] }) {
  return [
    `script-src 'self' ${[...outside, ...hashes].join(" ")}`,
    `frame-src 'self' ${outside.join(" ")}`,
    `connect-src 'self' https: ${LOOPBACK.join(" ")}`,
    "object-src 'none'",
  ].join("; ");
}

// Refuses what the policy would block at run time, so that the build says
// which page breaks it.
function checkPage(name, html) {
  for (const [, attributes, body] of html.matchAll(ANY_SCRIPT)) {
    const importMap = /\btype="importmap"/.test(attributes);
    if (!importMap && !/\bsrc=/.test(attributes) && body.trim() !== "") {
      throw new Error(`${name}: inline script; move it to a file under js/`);
    }
  }
  if (INLINE_HANDLER.test(html)) throw new Error(`${name}: inline event handler attribute`);
  if (SCRIPT_URL.test(html)) throw new Error(`${name}: javascript: URL`);
}

// The page with its policy and the violation watch first in its head.
export function withContentPolicy(name, html, { outside }) {
  checkPage(name, html);
  const policy = contentPolicy({ outside, hashes: inlineScriptHashes(html) });
  // Right after the character set, which must come first, or else the head.
  const anchor = /<meta charset=[^>]*>/i.exec(html) ?? /<head(\s[^>]*)?>/i.exec(html);
  if (!anchor) throw new Error(`${name}: no <head> to put the content policy in`);
  const at = anchor.index + anchor[0].length;
  const insert =
    `\n    <meta http-equiv="Content-Security-Policy" content="${policy}" />` +
    `\n    <script src="${VIOLATION_WATCH}"></script>`;
  return html.slice(0, at) + insert + html.slice(at);
}
