// Capability calls in the proxy's envelope, and price quotes.
import {
  InsufficientBalanceError,
  ProxyError,
  codeOf,
  messageOf,
  readErrorBody,
  readJsonBody,
} from "./errors.js";

export function createInvoke(baseUrl, auth, keys) {
  async function call(capability, payload, options, isRetry) {
    const envelope = { capability, payload };
    if (options.sign) {
      // The canonical text is the payload exactly as it travels in the body.
      const canonical = `${capability}:${JSON.stringify(payload)}`;
      const [publicKey, value] = await Promise.all([keys.publicKey(), keys.sign(canonical)]);
      envelope.signature = { algorithm: "ed25519", public_key: publicKey, value };
    }

    const token = auth.getToken();
    const response = await fetch(`${baseUrl}/api/capability`, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...bearer(token) },
      body: JSON.stringify(envelope),
    });
    if (response.ok) return readJsonBody(response);

    const body = await readErrorBody(response);
    const code = codeOf(body);
    if (response.status === 402 && code === "insufficient_balance") {
      throw new InsufficientBalanceError(typeof body.error === "string" ? body.error : undefined);
    }
    if (response.status === 401 && !isRetry) {
      const renewed = await auth.renew(token).catch(() => null);
      if (renewed) return call(capability, payload, options, true);
    }
    throw new ProxyError(messageOf(body, response), response.status, code);
  }

  return function invoke(capability, payload = {}, options = {}) {
    return call(capability, payload, options ?? {}, false);
  };
}

export function createQuote(baseUrl, auth) {
  return function quote(capability) {
    return getJson(
      `${baseUrl}/api/capability/quote?capability=${encodeURIComponent(capability)}`,
      auth,
    );
  };
}

// GET with the bearer token when one is stored. Failures carry no code.
export async function getJson(url, auth) {
  const response = await fetch(url, { headers: bearer(auth.getToken()) });
  if (!response.ok) {
    const body = await readErrorBody(response);
    throw new ProxyError(messageOf(body, response), response.status, null);
  }
  return readJsonBody(response);
}

export function bearer(token) {
  return token ? { Authorization: `Bearer ${token}` } : {};
}
