// Reading submitted forms the way the pages expect.

// The form's fields by name; a name given twice keeps the later field.
export function formValues(form) {
  const values = {};
  for (const [name, value] of new FormData(form)) values[name] = value;
  return values;
}

// Amounts read leniently: blanks, a "$" sign and thousands separators are
// ignored; text that reads as no number is 0.
export function readAmount(text) {
  const n = parseFloat(String(text ?? "").replace(/[\s$,]/g, ""));
  return Number.isFinite(n) ? n : 0;
}

// An optional text field: NULL when left empty.
export function optionalText(text) {
  return text === undefined || text === null || text === "" ? null : String(text);
}

// A chosen id as an integer, or null for an empty choice.
export function optionalId(text) {
  const n = parseInt(String(text ?? ""), 10);
  return Number.isNaN(n) ? null : n;
}

// Focuses the form's [autofocus] field: browsers honour the attribute only
// once per document, not for forms drawn later.
export function focusAutofocus(form) {
  form?.querySelector("[autofocus]")?.focus();
}
