// Statement files opened from the desktop ("Open With Quenfold", or
// `quenfold FILE`) show the import page with the file loaded: the one the
// program was started with, before the first page is drawn, and later ones
// as they arrive.
import { navigate } from "./navigation.js";

const TAG = "[statement-files]";

const importPath = (file) => `/imports/new?file=${encodeURIComponent(file.id)}`;

// Puts the launch file's import page in the address, so the router's first
// dispatch draws it. Asks the host once per start.
export async function openLaunchStatementFile() {
  if (window.location.pathname.startsWith("/auth.html")) return;
  try {
    const { takeLaunchStatementFile } = await import("./host-bindings.js");
    const file = await takeLaunchStatementFile();
    if (file?.id) window.history.replaceState(null, "", importPath(file));
  } catch (error) {
    console.warn(TAG, "could not ask for the launch file:", error?.message ?? String(error));
  }
}

export function startStatementFileReceiver() {
  import("./host-bindings.js")
    .then(({ onStatementFile }) =>
      onStatementFile((file) => {
        if (file?.id) navigate(importPath(file));
      }),
    )
    .catch((error) =>
      console.warn(TAG, "statement file receiver failed:", error?.message ?? String(error)),
    );
}
