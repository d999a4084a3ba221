// One entry of the route table, compiled to an anchored regular expression.
const SEGMENT = { N: "(\\d+)", M: "([^/]+)" };

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export function route(path, controller, action, params = []) {
  const segments = path.split("/");
  const source = segments
    .map((s) => (Object.hasOwn(SEGMENT, s) ? SEGMENT[s] : escapeRegExp(s)))
    .join("/");
  const pattern = new RegExp(`^${source}$`);
  const groups = segments.filter((s) => Object.hasOwn(SEGMENT, s)).length;
  if (groups !== params.length) {
    throw new Error(`route ${path}: ${groups} captured parts but ${params.length} parameter names`);
  }
  return { path, pattern, controller, action, params };
}
