// The boot sequence of the main window, in its fixed order: database, deep-link
// receiver, session gate, behaviours, shell, router.
import { Application } from "@hotwired/stimulus";
import { initDb } from "./db.js";
import { runMigrations } from "./migrations.js";
import { hasHostBridge } from "./host_bridge.js";
import { isTokenValid, restoreDesktopSession } from "./session_restore.js";
import { authStoreDesktop } from "./auth_store_desktop.js";
import { behaviours } from "./controllers/index.js";
import { registerBehaviours } from "./behaviour_loader.js";
import { shell } from "./mvc/views/layouts/shell.js";
import { initRouter, preloadPage } from "./router.js";
import { reportFailure, watchForFailures } from "./failure_report.js";
import { openLaunchStatementFile, startStatementFileReceiver } from "./statement_file_receiver.js";

const TAG = "[application]";

function messageOf(error) {
  return error?.message ?? String(error);
}

function showDatabaseFailure(error) {
  const p = document.createElement("p");
  p.setAttribute("style", "padding:2rem;font-family:monospace;color:red;");
  p.textContent = `DB init failed: ${messageOf(error)}`;
  document.body.replaceChildren(p);
}

// A long migration (the first filling of the search index over a long
// history) shows how far it is instead of an empty window. Drawn on its first
// report; the shell or the failure replaces it.
function migrationProgress() {
  let bar = null;
  return (done, total) => {
    if (!bar) {
      const note = document.createElement("div");
      note.id = "migration-progress";
      note.className = "mx-auto max-w-md px-4 py-16 text-center";
      const text = document.createElement("p");
      text.className = "text-sm font-mono text-gray-500";
      text.textContent = "Updating your data…";
      bar = document.createElement("progress");
      bar.className = "mt-3 w-full";
      note.append(text, bar);
      document.body.replaceChildren(note);
    }
    bar.max = total;
    bar.value = done;
  };
}

// Runs beside the rest of boot; a failure costs only the deep links back from
// the browser.
function startDeepLinkReceiver() {
  import("./desktop_plaid_link.js")
    .then((module) => module.initDesktopPlaidLink())
    .catch((error) => console.warn(TAG, "plaid deep-link init failed:", messageOf(error)));
}

// False when the window has been sent to the sign-in page.
async function passSessionGate() {
  const onSignInPage = window.location.pathname.startsWith("/auth.html");
  if (onSignInPage) return true;
  await restoreDesktopSession();
  if (isTokenValid(authStoreDesktop.getItem("tvn_token"))) return true;
  window.location.href = "/auth.html";
  return false;
}

let loadAllBehaviours = () => Promise.resolve();

// A behaviour action that throws is shown like a failing page action. Most
// behaviours load when a page first uses them (see behaviour_loader.js).
export function startBehaviours(root = document.documentElement) {
  const application = Application.start(root);
  application.handleError = (error, message, detail) => {
    console.error(TAG, message, detail);
    reportFailure(error);
  };
  ({ loadAll: loadAllBehaviours } = registerBehaviours(application, behaviours, root));
  return application;
}

// Loads every behaviour no page has used yet; resolves once all are
// registered (a failure to load has then been reported).
export function loadRemainingBehaviours() {
  return loadAllBehaviours();
}

// Once the first page is drawn, the behaviours no page has used yet load
// while the window is idle, so that later pages find them ready.
function loadBehavioursWhenIdle() {
  const idle = window.requestIdleCallback ?? ((run) => setTimeout(run, 200));
  idle(() => loadAllBehaviours().then(() => performance.mark("quenfold:behaviours-loaded")));
}

export async function boot() {
  // The first page's code loads while the database opens.
  preloadPage(window.location.pathname);
  try {
    await initDb();
    await runMigrations(migrationProgress());
  } catch (error) {
    showDatabaseFailure(error);
    return;
  }

  if (hasHostBridge()) {
    startDeepLinkReceiver();
    if (!(await passSessionGate())) return;
  }

  watchForFailures();
  startBehaviours();
  if (hasHostBridge()) await openLaunchStatementFile();
  document.body.innerHTML = shell(window.location.pathname);
  // Start-up time, as profilers and the boot benchmark read it.
  performance.mark("quenfold:shell-drawn");
  initRouter().then(loadBehavioursWhenIdle, loadBehavioursWhenIdle);
  if (hasHostBridge()) startStatementFileReceiver();
}
