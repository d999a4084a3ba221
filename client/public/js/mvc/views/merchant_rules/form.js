import { html, markup } from "slabkit";
import { pageHeader, formCard, formActions } from "../layouts/application.js";
import { formField, formInput, formSelect } from "../shared/_helpers.js";

// The form of a new rule and of an existing one. categoryNames: the distinct
// category names, sorted.
export function ruleForm({ rule = null, categoryNames, error = "" }) {
  const options = html`<option value="">— Category —</option>${categoryNames.map(
    (name) =>
      html`<option value="${name}"${rule?.category_name === name ? " selected" : ""}>${name}</option>`,
  )}`;
  const title = rule ? "Edit Merchant Rule" : "New Merchant Rule";
  const errorLine = html`<p id="merchant-rule-error" class="mb-4 text-sm font-bold text-red-700" role="alert">${error}</p>`;
  const pattern = formInput(
    html`type="text" name="pattern" required maxlength="200" value="${rule?.pattern}" placeholder="e.g. starbucks" autofocus`,
  );
  const form = html`<form id="merchant-rule-form">${errorLine}
      ${markup(formField("Name contains", pattern))}
      ${markup(formField("Category", formSelect(options, `name="category_name" required`)))}
      ${markup(formActions("Save Rule", { cancelHref: "/merchant_rules" }))}
    </form>`;
  return html`${markup(pageHeader(title))}${markup(formCard(form))}`;
}
