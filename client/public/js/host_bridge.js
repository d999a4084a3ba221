// Whether this page runs inside the desktop host. The host injects its bridge
// object into every page it loads, before any script of the page runs.
export const HOST_BRIDGE_GLOBAL = "__quenfoldHost";

export function hasHostBridge() {
  return typeof window !== "undefined" && window[HOST_BRIDGE_GLOBAL] != null;
}
