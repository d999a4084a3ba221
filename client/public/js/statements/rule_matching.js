// Merchant rules applied to many rows at once. A rule points at one month's
// category row; for a row of another month it means the category of the same
// name in the row's own month, and no such category leaves the row alone.

// rules: MerchantRule rows with category_name, in id order.
// categories: rows with id, name and budget_month (YYYY-MM-DD or YYYY-MM).
export function ruleMatcher(rules, categories) {
  const ordered = [...rules]
    .filter((r) => r.pattern)
    .sort((a, b) => a.id - b.id)
    .map((r) => ({ rule: r, needle: String(r.pattern).toLowerCase() }));
  const byMonthAndName = new Map();
  for (const c of categories) {
    const key = `${String(c.budget_month ?? "").slice(0, 7)}\u0000${c.name}`;
    if (!byMonthAndName.has(key)) byMonthAndName.set(key, c.id);
  }
  // { rule, categoryId } for the row, or null.
  return function match({ name, date }) {
    const haystack = String(name ?? "").toLowerCase();
    const hit = ordered.find(({ needle }) => haystack.includes(needle));
    if (!hit) return null;
    const key = `${String(date).slice(0, 7)}\u0000${hit.rule.category_name}`;
    const categoryId = byMonthAndName.get(key);
    return categoryId === undefined ? null : { rule: hit.rule, categoryId };
  };
}
