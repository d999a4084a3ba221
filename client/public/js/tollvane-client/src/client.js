// The client factory: one object bundling auth, keys, capability calls,
// quotes and usage over one base URL and one storage object.
import { createAuth } from "./auth.js";
import { createInvoke, createQuote } from "./invoke.js";
import { createKeys } from "./keys.js";
import { createUsage } from "./usage.js";

export function createClient({ baseUrl, storage = globalThis.localStorage } = {}) {
  if (typeof baseUrl !== "string" || baseUrl === "") {
    throw new TypeError("createClient needs a baseUrl");
  }
  if (!storage) throw new TypeError("createClient needs a storage object");
  const auth = createAuth(baseUrl, storage);
  const keys = createKeys(storage);
  const invoke = createInvoke(baseUrl, auth, keys);
  const quote = createQuote(baseUrl, auth);
  const usage = createUsage(baseUrl, auth);
  return { auth, keys, invoke, quote, usage };
}
