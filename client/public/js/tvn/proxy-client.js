// The proxy client the pages use: the library's client, plus a renewal and
// retry for quotes and usage reads, and the way back to the sign-in page when
// a 401 outlives the renewal.
import { createClient as createLibraryClient } from "../tollvane-client/index.js";
import { proxyBaseUrl } from "../default_proxy_base_url.js";

export const SIGN_IN_PATH = "/auth.html";

export function getProxyBaseUrl() {
  return proxyBaseUrl();
}

export function createClient({ baseUrl, storage, onUnauthorized = goToSignIn } = {}) {
  const client = createLibraryClient({ baseUrl, storage });
  const { auth } = client;

  async function signedOutOn401(call) {
    try {
      return await call();
    } catch (error) {
      if (error?.status === 401) onUnauthorized();
      throw error;
    }
  }

  // The library renews only capability calls; reads get the same single
  // renewal here, so an expired access token never costs the user a sign-in.
  function renewingRead(read) {
    return signedOutOn401(async () => {
      const token = auth.getToken();
      try {
        return await read();
      } catch (error) {
        if (error?.status !== 401 || !(await auth.renew(token))) throw error;
      }
      return read();
    });
  }

  return {
    auth,
    keys: client.keys,
    invoke: (capability, payload, options) =>
      signedOutOn401(() => client.invoke(capability, payload, options)),
    quote: (capability) => renewingRead(() => client.quote(capability)),
    usage: {
      log: (filters) => renewingRead(() => client.usage.log(filters)),
      summary: () => renewingRead(() => client.usage.summary()),
    },
  };
}

function goToSignIn() {
  const location = globalThis.location;
  if (!location || location.pathname?.startsWith(SIGN_IN_PATH)) return;
  location.assign(SIGN_IN_PATH);
}
