// What the scenarios share: the outcome of a look, the trial's database and
// running code in the program's page.
import { join } from "node:path";

// { lost, letIn, notes }: lost counts acknowledged writes that are gone and
// damage; letIn counts half-done states that should never be seen.
export const outcome = () => ({ lost: 0, letIn: 0, notes: [] });

export const dbOf = (state) => join(state.dirs.appData, "quenfold.db");

// Runs `body` (an async function of `args`) in the page; the value, or
// undefined when the page did not report it done.
export async function inPage(app, body, args = []) {
  const r = await app.session.evaluate(`(${body})(...arguments)`, args);
  return r.ok ? r.value : undefined;
}
