// Whether this page runs inside the desktop host, which injects its bridge
// into every page it loads.
export function hasHostBridge() {
  return Boolean(globalThis.__QUENFOLD_HOST__);
}
