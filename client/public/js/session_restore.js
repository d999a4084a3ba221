// Interim session check for boot; the full silent restore replaces this module.
import { hydrate } from "./auth_store_desktop.js";

export function isTokenValid(jwt) {
  try {
    const part = jwt.split(".")[1].replace(/-/g, "+").replace(/_/g, "/");
    const { exp } = JSON.parse(atob(part.padEnd(Math.ceil(part.length / 4) * 4, "=")));
    return typeof exp === "number" && exp * 1000 > Date.now();
  } catch {
    return false;
  }
}

export async function restoreDesktopSession() {
  await hydrate();
}
