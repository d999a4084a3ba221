// Accounts of a test's own sandbox proxy, made and spent through its API.
import { newAccount } from "../../../client/test/proxy/support/sandbox.mjs";

async function post(sandbox, path, body, token) {
  const headers = { "Content-Type": "application/json" };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${sandbox.baseUrl}${path}`, {
    method: "POST",
    headers,
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

// A new account: { email, token, refresh_token }.
export async function signUp(sandbox) {
  const { email, password } = newAccount();
  const { status, body } = await post(sandbox, "/api/auth/register", {
    email,
    password,
    password_confirmation: password,
  });
  if (status !== 201) throw new Error(`register answered ${status}`);
  return { email, token: body.token, refresh_token: body.refresh_token };
}

// The result of a capability call made with `token`; a refusal fails with
// the capability, the status and the proxy's error.
export async function invokeAs(sandbox, token, capability, payload = {}) {
  const { status, body } = await post(sandbox, "/api/capability", { capability, payload }, token);
  if (status !== 200) throw new Error(`${capability}: ${status} ${body.error}`);
  return body;
}

async function balanceCents(sandbox, token) {
  return (await invokeAs(sandbox, token, "get_balance")).balance_cents;
}

// Links throwaway connections until the balance is below `cents`.
export async function spendBalanceDownTo(sandbox, token, cents) {
  for (let i = 0; (await balanceCents(sandbox, token)) >= cents; i++) {
    const { status } = await post(
      sandbox,
      "/api/capability",
      {
        capability: "exchange_token",
        payload: { public_token: `public-spend-${Date.now()}-${i}` },
      },
      token,
    );
    if (status !== 200) throw new Error(`exchange_token answered ${status}`);
  }
}
