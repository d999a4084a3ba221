// A signed-in session for tests that need to get past the sign-in gate: an
// access token (unsigned; the client reads only its claims) that expires in
// an hour, written to "auth.json" of the given directories before launch.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const part = (value) => Buffer.from(JSON.stringify(value)).toString("base64url");

export function accessToken({ expiresIn = 3600, actorId = 1 } = {}) {
  const exp = Math.floor(Date.now() / 1000) + expiresIn;
  return `${part({ alg: "none", typ: "JWT" })}.${part({ exp, actor_id: actorId })}.e2e`;
}

// `tokens`: a session a proxy issued ({ token, refresh_token }) to use instead.
export function signIn(dirs, tokens = null) {
  mkdirSync(dirs.appData, { recursive: true });
  writeFileSync(
    join(dirs.appData, "auth.json"),
    JSON.stringify({
      tvn_token: tokens?.token ?? accessToken(),
      tvn_refresh_token: tokens?.refresh_token ?? "",
    }),
  );
  return dirs;
}
