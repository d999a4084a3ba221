// Client library of the metered proxy service.
export { createClient } from "./src/client.js";
export { ProxyError, InsufficientBalanceError } from "./src/errors.js";
