// Claims of a JWT, read without verifying its signature: the client only
// needs `exp` and `actor_id`, and the proxy checks every token it receives.

// The claims object, or null when the token cannot be decoded.
export function decodeJwtClaims(token) {
  if (typeof token !== "string") return null;
  const segments = token.split(".");
  if (segments.length < 2 || segments[1] === "") return null;
  try {
    const base64 = segments[1].replaceAll("-", "+").replaceAll("_", "/");
    const padded = base64.padEnd(base64.length + ((4 - (base64.length % 4)) % 4), "=");
    const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
    const claims = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
    return claims && typeof claims === "object" && !Array.isArray(claims) ? claims : null;
  } catch {
    return null;
  }
}

// The Web Storage "tvn_user" value for a token: its `actor_id` as `id`, or
// "{}" when there is none (a null claim counts as none: an `id` of null
// would reach new budgets). Null when the token cannot be decoded.
export function userRecordOf(token) {
  const claims = decodeJwtClaims(token);
  if (!claims) return null;
  const id = claims.actor_id;
  return id === undefined || id === null ? "{}" : JSON.stringify({ id });
}
