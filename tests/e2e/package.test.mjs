// The Debian package as a user installs it: its metadata, the files it puts
// on the system, and the installed program starting to its sign-in page.
// `make test` builds the package first (tools/package.sh); run alone, these
// tests look for it in BUILD_DIR/package.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative, resolve } from "node:path";
import { after, before, describe, test } from "node:test";

import { APP_ID, makeDirs, startApp } from "./support/app.mjs";

const root = resolve(import.meta.dirname, "../..");
const buildDir = resolve(root, process.env.QUENFOLD_BUILD_DIR ?? "build");
// The one place the version is written: the top-level project().
const [, version] = /project\(quenfold VERSION ([0-9.]+)/.exec(
  readFileSync(join(root, "CMakeLists.txt"), "utf8"),
);
const deb = join(buildDir, "package", `quenfold_${version}_amd64.deb`);
const required = process.env.QUENFOLD_REQUIRE_PACKAGE === "1";
const skip = !required && !existsSync(deb) && "no package built (make package)";

const ICON_SIZES = [32, 48, 64, 128, 256];

function filesUnder(dir) {
  return readdirSync(dir, { recursive: true })
    .map((p) => join(dir, p))
    .filter((p) => statSync(p).isFile())
    .map((p) => relative(dir, p))
    .sort();
}

// Width and height from a PNG's header.
function pngSize(path) {
  const bytes = readFileSync(path);
  assert.equal(bytes.toString("latin1", 1, 4), "PNG", `${path} is a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// The value of `key` in the [Desktop Entry] group.
function desktopValue(text, key) {
  return text.match(new RegExp(`^${key}=(.*)$`, "m"))?.[1];
}

describe("the Debian package", { skip }, () => {
  let installed;
  let info;

  before(() => {
    installed = mkdtempSync(join(tmpdir(), "quenfold-package-"));
    execFileSync("dpkg", ["-x", deb, installed]);
    info = execFileSync("dpkg-deb", ["--info", deb], { encoding: "utf8" });
  });
  after(() => rmSync(installed, { recursive: true, force: true }));

  test("names itself, its version and what it needs", () => {
    const field = (name) => info.match(new RegExp(`^ ${name}: (.*)$`, "m"))?.[1];
    assert.equal(field("Package"), "quenfold");
    assert.equal(field("Version"), version);
    assert.equal(field("Architecture"), "amd64");
    assert.match(field("Maintainer") ?? "", /<[^@\s]+@[^>\s]+>/);
    const depends = (field("Depends") ?? "").split(/,\s*/).map((d) => d.split(" ")[0]);
    // Computed from the linked libraries, plus the colour emoji font.
    for (const name of [
      "libgtk-3-0",
      "libwebkit2gtk-4.1-0",
      "libsqlite3-0",
      "fonts-noto-color-emoji",
    ]) {
      assert.ok(depends.includes(name), `Depends names ${name}: ${depends.join(", ")}`);
    }
    assert.ok(
      depends.some((d) => d.startsWith("libbrotli")),
      `Depends names Brotli: ${depends.join(", ")}`,
    );
  });

  test("installs the program, its desktop entry, metadata and icons, and nothing else", () => {
    const expected = [
      "usr/bin/quenfold",
      `usr/share/applications/${APP_ID}.desktop`,
      `usr/share/metainfo/${APP_ID}.metainfo.xml`,
      ...ICON_SIZES.map((n) => `usr/share/icons/hicolor/${n}x${n}/apps/${APP_ID}.png`),
    ].sort();
    // The sandbox proxy, tests and benchmarks stay out.
    assert.deepEqual(filesUnder(installed), expected);
    assert.ok(statSync(join(installed, "usr/bin/quenfold")).mode & 0o111, "the program runs");
    for (const n of ICON_SIZES) {
      const icon = join(installed, `usr/share/icons/hicolor/${n}x${n}/apps/${APP_ID}.png`);
      assert.deepEqual(pngSize(icon), [n, n], `the ${n}x${n} icon`);
    }
  });

  test("the desktop entry is valid and opens quenfold:// links with the program", () => {
    const entry = join(installed, `usr/share/applications/${APP_ID}.desktop`);
    const check = spawnSync("desktop-file-validate", [entry], { encoding: "utf8" });
    assert.equal(check.status, 0, check.stdout + check.stderr);
    const text = readFileSync(entry, "utf8");
    assert.equal(desktopValue(text, "Exec"), "quenfold %u");
    assert.equal(desktopValue(text, "Icon"), APP_ID);
    assert.ok(desktopValue(text, "MimeType").split(";").includes("x-scheme-handler/quenfold"));
  });

  test("the AppStream metadata validates and names this release", () => {
    const metainfo = join(installed, `usr/share/metainfo/${APP_ID}.metainfo.xml`);
    const check = spawnSync("appstreamcli", ["validate", "--no-net", metainfo], {
      encoding: "utf8",
    });
    assert.equal(check.status, 0, check.stdout + check.stderr);
    const text = readFileSync(metainfo, "utf8");
    assert.match(text, new RegExp(`<release version="${version.replaceAll(".", "\\.")}"`));
    assert.match(text, new RegExp(`<launchable type="desktop-id">${APP_ID}\\.desktop<`));
  });

  test("the installed program starts to its sign-in page as a release build", async () => {
    const app = await startApp({ program: join(installed, "usr/bin/quenfold"), dirs: makeDirs() });
    try {
      assert.equal(await app.session.url(), "quenfold-app://localhost/auth.html");
      const r = await app.session.evaluate(`import("/js/build_config.js").then((c) => ({ ...c }))`);
      assert.equal(r.ok, true, r.error);
      assert.equal(r.value.RELEASE_BUILD, true);
      // The service itself, not the development sandbox.
      assert.match(r.value.DEFAULT_PROXY_BASE_URL, /^https:\/\/[^/]+$/);
    } finally {
      await app.stop();
    }
  });
});
