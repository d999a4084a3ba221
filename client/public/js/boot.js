// The boot sequence of the main window, in its fixed order: database, deep-link
// receiver, session gate, behaviours, shell, router.
import { Application } from "@hotwired/stimulus";
import { initDb } from "./db.js";
import { runMigrations } from "./migrations.js";
import { hasHostBridge } from "./host_bridge.js";
import { isTokenValid, restoreDesktopSession } from "./session_restore.js";
import { authStoreDesktop } from "./auth_store_desktop.js";
import { behaviours } from "./controllers/index.js";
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

// A behaviour action that throws is shown like a failing page action.
export function startBehaviours(root = document.documentElement) {
  const application = Application.start(root);
  application.handleError = (error, message, detail) => {
    console.error(TAG, message, detail);
    reportFailure(error);
  };
  for (const [name, behaviour] of behaviours) application.register(name, behaviour);
  return application;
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
  initRouter();
  if (hasHostBridge()) startStatementFileReceiver();
}
