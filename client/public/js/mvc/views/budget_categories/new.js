import { html, markup } from "slabkit";
import { modal, formActions } from "../layouts/application.js";
import { categoryFields } from "./form_fields.js";

// The new-category dialog. The hidden group field carries the group of the
// link; the select after it decides.
export function newCategory({ budgetId, groupId, groups }) {
  const form = html`<form id="new-category-form" class="flex flex-col gap-4">
    <input type="hidden" name="budget_id" value="${Number(budgetId) || ""}">
    <input type="hidden" name="category_group_id" value="${Number(groupId) || ""}">
    ${categoryFields({ emoji: "", name: "", planned: "0", groups, groupId })}
    ${markup(formActions("Create Category"))}
  </form>`;
  return markup(modal("New Category", form, { size: "md" }));
}
