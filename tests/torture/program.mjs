// Starting the program on a data tree and killing every process of it.
import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";

import { binary, environmentFor, sleep, startApp, waitFor } from "../e2e/support/app.mjs";

// The program under WebDriver, past boot and showing its shell; throws when
// the shell never comes (for example "DB init failed: ").
export async function startToShell(dirs) {
  const app = await startApp({ dirs });
  const shown = await waitFor(
    () =>
      app.session.execute(
        "return document.getElementById('main-content') ? 'shell' : (document.body.textContent || '').slice(0, 200) || null",
      ),
    { timeout: 30000, message: "the shell" },
  ).catch((error) => error.message);
  if (shown !== "shell") {
    await app.quit();
    throw new Error(`no shell: ${shown}`);
  }
  return app;
}

// The program alone, as a desktop start makes it (no driver).
export function spawnProgram(dirs) {
  return spawn(binary, [], { env: environmentFor(dirs), stdio: "ignore" });
}

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return null;
  }
}

// `pid` and every process below it.
function tree(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const parent = parentOf(Number(entry));
    if (parent === null) continue;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const found = [pid];
  for (let i = 0; i < found.length; i++) found.push(...(children.get(found[i]) ?? []));
  return found;
}

function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

// SIGKILL to the program and its web and network processes at once, as a
// power cut would stop them; resolves when they are gone.
export async function killProgram(pid) {
  const all = tree(pid);
  for (const p of all) {
    try {
      process.kill(p, "SIGKILL");
    } catch {
      // Already gone.
    }
  }
  await waitFor(() => all.every((p) => !running(p)), { timeout: 10000 }).catch(() => {});
  await sleep(50);
}
