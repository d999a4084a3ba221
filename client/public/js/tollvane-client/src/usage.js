// The user's usage records and their summary.
import { getJson } from "./invoke.js";

export function createUsage(baseUrl, auth) {
  return {
    log(filters = {}) {
      const query = new URLSearchParams();
      for (const [name, value] of Object.entries(filters ?? {})) {
        if (value !== undefined && value !== null) query.append(name, String(value));
      }
      const search = query.toString();
      return getJson(`${baseUrl}/api/usage/log${search ? `?${search}` : ""}`, auth);
    },

    summary() {
      return getJson(`${baseUrl}/api/usage/summary`, auth);
    },
  };
}
