import { pageHeader, formCard, formActions } from "../layouts/application.js";
import { escape, formField, formInput, formSelect } from "../shared/_helpers.js";

// The form of a new rule and of an existing one. categoryNames: the distinct
// category names, sorted.
export function ruleForm({ rule = null, categoryNames, error = "" }) {
  const options =
    `<option value="">— Category —</option>` +
    categoryNames
      .map(
        (name) =>
          `<option value="${escape(name)}"${rule?.category_name === name ? " selected" : ""}>${escape(name)}</option>`,
      )
      .join("");
  const title = rule ? "Edit Merchant Rule" : "New Merchant Rule";
  const errorLine = error
    ? `<p id="merchant-rule-error" class="mb-4 text-sm font-bold text-red-700" role="alert">${escape(error)}</p>`
    : `<p id="merchant-rule-error" class="mb-4 text-sm font-bold text-red-700" role="alert"></p>`;
  return (
    pageHeader(title) +
    formCard(`<form id="merchant-rule-form">${errorLine}
      ${formField("Name contains", formInput(`type="text" name="pattern" required maxlength="200" value="${escape(rule?.pattern ?? "")}" placeholder="e.g. starbucks" autofocus`))}
      ${formField("Category", formSelect(options, `name="category_name" required`))}
      ${formActions("Save Rule", { cancelHref: "/merchant_rules" })}
    </form>`)
  );
}
