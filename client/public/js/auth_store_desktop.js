// Interim session store: reads "auth.json" from the application-data directory.
// The full store (queued writes, warnings) replaces this module.
const cache = {};

export async function hydrate() {
  try {
    const host = await import("./host-bindings.js");
    const path = await host.join(await host.appDataDir(), "auth.json");
    const text = (await host.exists(path))
      ? new TextDecoder().decode(await host.readFile(path))
      : "";
    Object.assign(cache, text.trim() ? JSON.parse(text) : {});
  } catch (error) {
    console.warn(
      "[auth_store_desktop] failed to hydrate auth.json, starting empty:",
      error?.message,
    );
  }
}

export const authStoreDesktop = {
  getItem: (key) => (Object.hasOwn(cache, key) ? cache[key] : null),
  setItem: async (key, value) => {
    cache[key] = String(value);
  },
};
