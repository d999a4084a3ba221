// The Ed25519 key pair that signs submissions, kept in the storage object as
// the JSON Web Keys Web Crypto exports.

export const KEYPAIR_KEY = "tvn_keypair";
const ED25519 = { name: "Ed25519" };
const MISSING = "No keypair found. Call keys.generate() first.";

export function createKeys(storage) {
  const stored = () => {
    const value = storage.getItem(KEYPAIR_KEY);
    if (typeof value !== "string" || value === "") return null;
    try {
      const pair = JSON.parse(value);
      if (pair?.privateJwk && pair?.publicJwk) return pair;
    } catch {
      // Reported below like any other unusable value.
    }
    throw new Error("The stored keypair is unreadable. Call keys.generate() to replace it.");
  };

  return {
    async generate() {
      const pair = await crypto.subtle.generateKey(ED25519, true, ["sign", "verify"]);
      const [privateJwk, publicJwk] = await Promise.all([
        crypto.subtle.exportKey("jwk", pair.privateKey),
        crypto.subtle.exportKey("jwk", pair.publicKey),
      ]);
      await storage.setItem(KEYPAIR_KEY, JSON.stringify({ privateJwk, publicJwk }));
    },

    exists() {
      const value = storage.getItem(KEYPAIR_KEY);
      return typeof value === "string" && value !== "";
    },

    async publicKey() {
      const pair = stored();
      if (!pair) return null;
      const key = await crypto.subtle.importKey("jwk", pair.publicJwk, ED25519, true, ["verify"]);
      return toBase64(await crypto.subtle.exportKey("raw", key));
    },

    clear() {
      return storage.setItem(KEYPAIR_KEY, "");
    },

    async sign(message) {
      const pair = stored();
      if (!pair) throw new Error(MISSING);
      const key = await crypto.subtle.importKey("jwk", pair.privateJwk, ED25519, false, ["sign"]);
      const bytes = new TextEncoder().encode(message);
      return toBase64(await crypto.subtle.sign(ED25519, key, bytes));
    },
  };
}

function toBase64(buffer) {
  let binary = "";
  for (const byte of new Uint8Array(buffer)) binary += String.fromCharCode(byte);
  return btoa(binary);
}
