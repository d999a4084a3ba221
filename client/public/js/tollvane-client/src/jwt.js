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

// When the token expires, in milliseconds since the Unix epoch; null when it
// cannot be decoded or its `exp` claim is not a number.
export function tokenExpiry(token) {
  const exp = decodeJwtClaims(token)?.exp;
  return typeof exp === "number" ? exp * 1000 : null;
}
