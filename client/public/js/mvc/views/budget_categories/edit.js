import { pageHeader, formCard, formActions, card } from "../layouts/application.js";
import { escape } from "../shared/_helpers.js";
import { categoryFields } from "./form_fields.js";
import { linkButton } from "../shared/link_button.js";

// `cancelPath` is where "Cancel" leads; saving and deleting go to `backPath`.
export function edit({ category, groups, backPath, cancelPath }) {
  const title = `Edit: ${escape(category.emoji ?? "")} ${escape(category.name)}`;
  const cancel = linkButton(cancelPath, "Cancel");
  const form = `<form id="edit-category-form" class="flex flex-col gap-4">
    ${categoryFields({
      emoji: category.emoji,
      name: category.name,
      planned: category.planned_amount ?? 0,
      groups,
      groupId: category.category_group_id,
    })}
    ${formActions("Save Changes", {
      cancelHref: cancelPath,
      deleteLabel: "Delete",
      deleteAttrs: 'id="delete-category-btn"',
    })}
  </form>`;
  return pageHeader(title, cancel) + formCard(form);
}

// Shown for a path naming a category that is not there (any more).
export function missingCategory(id) {
  return (
    pageHeader("Category not found") +
    card(`<p>There is no budget category with the id ${escape(id)}. It may have been deleted.</p>
      <p class="mt-4">${linkButton("/budgets", "← Budget")}</p>`)
  );
}
