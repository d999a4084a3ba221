// Crash trials: the real program on its own data tree, writes driven through
// its pages (or a boot under way), every process of it killed with SIGKILL at
// a random moment, then the files left behind are examined and the program
// must start again to its shell.
//
//   node tests/torture/run.mjs [--trials 500] [--seed 1] [--only "session file"]
//
// Ends with a table per scenario and the line
// "torture: N faults tried, L lost, I let in"; exits 1 when L or I is not 0.
// Run inside a desktop session (tools/torture.sh does that).
import { existsSync, rmSync } from "node:fs";
import { join } from "node:path";

import { makeDirs, sleep } from "../e2e/support/app.mjs";
import { signIn } from "../e2e/support/session.mjs";
import { danglingKinds, integrity, schemaDisagreements } from "./database.mjs";
import { killProgram, spawnProgram, startToShell } from "./program.mjs";
import { SCENARIOS } from "./scenarios.mjs";

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
}
const TRIALS = Number(option("trials", 500));
const ONLY = option("only", null);
let seed = Number(option("seed", Date.now() % 100000));
const SEED = seed;
// A small deterministic generator, so that a failing run can be repeated.
function random() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
}
const between = ([low, high]) => Math.round(low + random() * (high - low));

const merge = (into, more) => {
  into.lost += more.lost;
  into.letIn += more.letIn;
  into.notes.push(...more.notes);
};

// What every trial checks on the database it left.
function commonChecks(state) {
  const result = { lost: 0, letIn: 0, notes: [] };
  const db = join(state.dirs.appData, "quenfold.db");
  if (!existsSync(db)) {
    if (!existsSync(join(state.dirs.appData, "quenfold.previous.db"))) {
      result.lost++;
      result.notes.push("database file gone");
    }
    return result;
  }
  const verdict = integrity(db);
  if (verdict !== "ok") {
    result.lost++;
    result.notes.push(`integrity: ${verdict}`);
    return result;
  }
  for (const problem of schemaDisagreements(db)) {
    result.letIn++;
    result.notes.push(problem);
  }
  for (const kind of danglingKinds(db)) {
    // Rows of the one local user name user 1, whose row the program never
    // stores (the account lives at the proxy): by design, not damage.
    if (kind.endsWith("->users")) continue;
    if (!state.dangling.has(kind)) {
      result.letIn++;
      result.notes.push(`new dangling references ${kind}`);
    }
  }
  return result;
}

// The next start: must reach the shell; then the scenario's own look.
async function startAgain(scenario, state, result) {
  let app;
  try {
    app = await startToShell(state.dirs);
  } catch (error) {
    result.lost++;
    result.notes.push(`no start: ${error.message.split("\n")[0]}`);
    return null;
  }
  if (scenario.afterStart) merge(result, await scenario.afterStart(app, state));
  state.dangling = danglingKinds(join(state.dirs.appData, "quenfold.db"));
  return app;
}

async function liveTrial(scenario, state) {
  const result = { lost: 0, letIn: 0, notes: [] };
  const app = await startAgain(scenario, state, result);
  if (!app) return result;
  state.killed = false;
  const driving = scenario.drive(app, state).catch(() => {});
  await sleep(between(scenario.killAfter ?? [200, 2500]));
  state.killed = true;
  await killProgram(app.pid);
  await Promise.race([driving, sleep(15000)]);
  await app.quit();
  merge(result, commonChecks(state));
  merge(result, await scenario.check(state));
  return result;
}

async function bootTrial(scenario, state) {
  const result = { lost: 0, letIn: 0, notes: [] };
  const app = await startAgain(scenario, state, result);
  if (!app) return result;
  await app.quit();
  scenario.prepare(state);
  state.dangling = danglingKinds(join(state.dirs.appData, "quenfold.db"));
  const child = spawnProgram(state.dirs);
  await sleep(between(scenario.killAfter ?? [200, 3000]));
  await killProgram(child.pid);
  merge(result, commonChecks(state));
  merge(result, await scenario.check(state));
  return result;
}

async function main() {
  const scenarios = SCENARIOS.filter((s) => !ONLY || s.name === ONLY).filter((s) => {
    const reason = s.skip?.();
    if (reason) console.error(`[torture] ${s.name} skipped: ${reason}`);
    return !reason;
  });
  const table = [];
  let tried = 0;
  for (const [index, scenario] of scenarios.entries()) {
    const count =
      Math.floor(TRIALS / scenarios.length) + (index < TRIALS % scenarios.length ? 1 : 0);
    const state = { dirs: signIn(makeDirs()), trial: 0, dangling: new Set() };
    await scenario.setup?.(state);
    const row = { scenario: scenario.name, tried: 0, lost: 0, letIn: 0, notes: [] };
    for (let t = 0; t < count; t++) {
      state.trial = t;
      const result =
        scenario.kind === "boot"
          ? await bootTrial(scenario, state)
          : await liveTrial(scenario, state);
      row.tried++;
      tried++;
      row.lost += result.lost;
      row.letIn += result.letIn;
      row.notes.push(...result.notes.map((n) => `trial ${t}: ${n}`));
      console.error(
        `[torture] ${scenario.name} ${t + 1}/${count}: ` +
          `${result.lost} lost, ${result.letIn} let in ${result.notes.join("; ")}`,
      );
    }
    // The last kill must also leave a program that starts.
    if (count > 0) {
      const result = { lost: 0, letIn: 0, notes: [] };
      const app = await startAgain(scenario, state, result);
      if (app) await app.quit();
      row.lost += result.lost;
      row.letIn += result.letIn;
      row.notes.push(...result.notes.map((n) => `final start: ${n}`));
    }
    row.acknowledged = scenario.acknowledged?.(state) ?? 0;
    row.summary = scenario.summary?.(state) ?? "";
    table.push(row);
    await scenario.teardown?.(state);
    rmSync(state.dirs.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }

  const lost = table.reduce((n, r) => n + r.lost, 0);
  const letIn = table.reduce((n, r) => n + r.letIn, 0);
  const width = Math.max(...table.map((r) => r.scenario.length), 8);
  console.log(`\n${"scenario".padEnd(width)} | tried | lost or let in | notes`);
  console.log(`${"-".repeat(width)}-|-------|----------------|------`);
  for (const r of table) {
    const kept = r.acknowledged ? `${r.acknowledged} acknowledged writes checked` : "";
    const notes = [kept, r.summary, ...r.notes.slice(0, 3)].filter(Boolean).join("; ");
    console.log(
      `${r.scenario.padEnd(width)} | ${String(r.tried).padStart(5)} | ${String(r.lost + r.letIn).padStart(14)} | ${notes}`,
    );
  }
  console.log(`(seed ${SEED})`);
  console.log(`torture: ${tried} faults tried, ${lost} lost, ${letIn} let in`);
  process.exit(lost || letIn ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(2);
});
