// The kinds of result a bank link ends with, and the deep link that carries a
// result from the system browser back to the program: "quenfold://" + kind,
// and for a success "?data=" + the result as compact JSON, UTF-8, base64url
// without padding.
export const LINK_SUCCESS = "plaid-link-success";
export const LINK_EXIT = "plaid-link-exit";
export const LINK_BILLING = "plaid-link-billing";
export const LINK_RESULT_EVENT = "plaid-link-result";

export function encodeBase64Url(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replaceAll("+", "-").replaceAll("/", "_").replace(/=+$/, "");
}

// Fails on text that is not base64url or whose bytes are not UTF-8.
export function decodeBase64Url(data) {
  if (!/^[A-Za-z0-9_-]*$/.test(data)) throw new Error("data is not base64url");
  let base64 = data.replaceAll("-", "+").replaceAll("_", "/");
  while (base64.length % 4 !== 0) base64 += "=";
  const binary = atob(base64);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}

// `result`: { external_id, institution_name, accounts } for a success.
export function deepLinkUrl(kind, result) {
  if (kind !== LINK_SUCCESS) return `quenfold://${kind}`;
  const data = encodeBase64Url(
    JSON.stringify({
      external_id: result.external_id,
      institution_name: result.institution_name,
      accounts: result.accounts,
    }),
  );
  return `quenfold://${kind}?data=${data}`;
}
