// The session's view of a JWT's claims; the decoding itself is the proxy
// client library's.
import { decodeJwtClaims } from "./tollvane-client/src/jwt.js";

export { decodeJwtClaims } from "./tollvane-client/src/jwt.js";

// The Web Storage "tvn_user" value for a token: its `actor_id` as `id`, or
// "{}" when there is none (a null claim counts as none: an `id` of null
// would reach new budgets). Null when the token cannot be decoded.
export function userRecordOf(token) {
  const claims = decodeJwtClaims(token);
  if (!claims) return null;
  const id = claims.actor_id;
  return id === undefined || id === null ? "{}" : JSON.stringify({ id });
}
