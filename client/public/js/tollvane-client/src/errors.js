// Errors raised for non-2xx answers of the proxy. Callers look at the fields
// (`status`, `code`), never at the class.

export class ProxyError extends Error {
  constructor(message, status, code = null) {
    super(message);
    this.name = "ProxyError";
    this.status = status;
    this.code = code ?? null;
  }

  get isInsufficientBalance() {
    return this.status === 402 && this.code === "insufficient_balance";
  }
}

export class InsufficientBalanceError extends ProxyError {
  constructor(message) {
    super(message || "Insufficient balance", 402, "insufficient_balance");
    this.name = "InsufficientBalanceError";
  }
}

// The error body of a failed request: a JSON object, or {} when the body is
// empty, not JSON, or JSON of another shape.
export async function readErrorBody(response) {
  let text;
  try {
    text = await response.text();
  } catch {
    return {};
  }
  try {
    const body = JSON.parse(text);
    return body && typeof body === "object" && !Array.isArray(body) ? body : {};
  } catch {
    return {};
  }
}

// The text shown when the proxy gives none. HTTP/2 answers carry no reason
// phrase, so the status number stands in for it.
export function statusText(response) {
  return response.statusText || `Request failed with status ${response.status}`;
}

export function messageOf(body, response) {
  return nonEmptyString(body.error) ? body.error : statusText(response);
}

export function codeOf(body) {
  return nonEmptyString(body.code) ? body.code : null;
}

function nonEmptyString(value) {
  return typeof value === "string" && value !== "";
}

// The parsed success body. A body that is not JSON fails with a SyntaxError
// of our own: the engine's message quotes the text, which may hold a token.
export async function readJsonBody(response) {
  const text = await response.text();
  try {
    return JSON.parse(text);
  } catch {
    throw new SyntaxError(`The proxy's answer (status ${response.status}) is not valid JSON.`);
  }
}
