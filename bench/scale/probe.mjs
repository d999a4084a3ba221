// Scripts run in the program's page by measure.mjs (WebDriver executeAsync
// bodies: the last argument is the callback).
import { NOTE_SENTINEL_NOTICE, WATCH_LIST_GROWTH } from "../lib.mjs";

// Wraps the host's SQL calls once per page load so that a probed run can
// record each statement with the time the page waited for its answer, and
// keeps a heartbeat that notes the longest stretch the page's thread was
// busy (nothing else could run, the window did not answer).
const INSTRUMENT = `
  if (!window.__bench) {
    const h = await import("/js/host-bindings.js");
    const bench = (window.__bench = { calls: [], recording: false, longest: 0, beating: false });
    for (const name of ["select", "execute", "executeBatch"]) {
      const original = h.SqlDatabase.prototype[name];
      h.SqlDatabase.prototype[name] = function (...args) {
        const answer = original.apply(this, args);
        if (!bench.recording) return answer;
        const call = { op: name, sql: args[0], bind: args[1], start: performance.now() };
        bench.calls.push(call);
        return answer.finally(() => (call.end = performance.now()));
      };
    }
    bench.start = (probe) => {
      bench.calls = [];
      bench.recording = probe;
      bench.longest = 0;
      if (!probe) return;
      bench.beating = true;
      let last = performance.now();
      const beat = () => {
        const now = performance.now();
        bench.longest = Math.max(bench.longest, now - last);
        last = now;
        if (bench.beating) setTimeout(beat, 0);
      };
      setTimeout(beat, 0);
      bench.last = () => last;
    };
    bench.stop = () => {
      if (!bench.recording) return null;
      bench.beating = false;
      bench.recording = false;
      const longest = Math.max(bench.longest, performance.now() - bench.last());
      // Time the page spent waiting on the host: the union of the calls' spans.
      const spans = bench.calls.filter((c) => c.end).map((c) => [c.start, c.end]).sort((a, b) => a[0] - b[0]);
      let waited = 0, until = -Infinity;
      for (const [s, e] of spans) {
        if (e <= until) continue;
        waited += e - Math.max(s, until);
        until = e;
      }
      const statements = bench.calls
        .filter((c) => c.op === "select")
        .map((c) => ({ sql: c.sql, bind: c.bind }));
      return { longest, waited, statements };
    };
  }`;

// Draws a page from dispatch to laid out; resolves to { ms, probe }.
export const DRAW = `
  const [path, drawn, chart, scroll, probe] = arguments;
  const done = arguments[arguments.length - 1];
  (async () => {
    ${INSTRUMENT}
    const bench = window.__bench;
    const { dispatch } = await import("/js/router.js");
    history.pushState({}, "", path);
    if (!scroll) {
      bench.start(probe);
      const t0 = performance.now();
      await dispatch(path);
      const el = document.querySelector(drawn);
      if (chart && !Chart.getChart(el)) throw new Error("no chart on " + drawn);
      el.getBoundingClientRect();
      const ms = performance.now() - t0;
      return { ms, probe: bench.stop() };
    }
    ${NOTE_SENTINEL_NOTICE}
    await dispatch(path);
    ${WATCH_LIST_GROWTH}
    bench.start(probe);
    window.scrollTo(0, document.body.scrollHeight);
    await appended;
    list.lastElementChild.getBoundingClientRect();
    return { ms: performance.now() - window.__noticedAt, probe: bench.stop() };
  })().then(done, (e) => done({ error: String(e && e.message || e) }));`;

// Takes a backup snapshot as the data page does; resolves to { ms, size, probe }.
export const EXPORT = `
  const [probe] = arguments;
  const done = arguments[arguments.length - 1];
  (async () => {
    ${INSTRUMENT}
    const bench = window.__bench;
    const { dbExport } = await import("/js/db.js");
    bench.start(probe);
    const t0 = performance.now();
    const bytes = await dbExport();
    const ms = performance.now() - t0;
    return { ms, size: bytes.length, probe: bench.stop() };
  })().then(done, (e) => done({ error: String(e && e.message || e) }));`;
