import { html, markup } from "slabkit";
import { pageHeader, formCard, formActions, card } from "../layouts/application.js";
import { categoryFields } from "./form_fields.js";
import { linkButton } from "../shared/link_button.js";

// `cancelPath` is where "Cancel" leads; saving and deleting go to `backPath`.
export function edit({ category, groups, backPath, cancelPath }) {
  const title = `Edit: ${category.emoji ?? ""} ${category.name}`;
  const cancel = linkButton(cancelPath, "Cancel");
  const actions = formActions("Save Changes", {
    cancelHref: cancelPath,
    deleteLabel: "Delete",
    deleteAttrs: 'id="delete-category-btn"',
  });
  const form = html`<form id="edit-category-form" class="flex flex-col gap-4">
    ${categoryFields({
      emoji: category.emoji,
      name: category.name,
      planned: category.planned_amount ?? 0,
      groups,
      groupId: category.category_group_id,
    })}
    ${markup(actions)}
  </form>`;
  return html`${markup(pageHeader(title, cancel))}${markup(formCard(form))}`;
}

// Shown for a path naming a category that is not there (any more).
export function missingCategory(id) {
  const body = html`<p>There is no budget category with the id ${id}. It may have been deleted.</p>
      <p class="mt-4">${linkButton("/budgets", "← Budget")}</p>`;
  return html`${markup(pageHeader("Category not found"))}${markup(card(body))}`;
}
