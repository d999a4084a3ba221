import { modal, pageHeader, formCard, formActions, card } from "../layouts/application.js";
import { escape, formField, formInput } from "../shared/_helpers.js";
import { linkButton } from "../shared/link_button.js";

const PLACEHOLDER = "e.g. Housing, Food, Savings";

function nameField(name) {
  return formField(
    "Name",
    formInput(
      `name="name" required autofocus placeholder="${PLACEHOLDER}" value="${escape(name ?? "")}"`,
    ),
  );
}

// The new-group dialog for a group without id, the edit page otherwise.
export function form({ group }) {
  if (!group?.id) {
    return modal(
      "New Group",
      `<form id="new-group-form" class="flex flex-col gap-4">${nameField("")}${formActions("Create Group")}</form>`,
    );
  }
  const cancel = linkButton("/budgets", "Cancel");
  const body = `<form id="edit-group-form" class="flex flex-col gap-4">
    ${nameField(group.name)}
    ${formActions("Save", { cancelHref: "/budgets", deleteLabel: "Delete", deleteAttrs: 'id="delete-group-btn"' })}
  </form>`;
  return (
    pageHeader(`Edit: ${escape(group.name)}`, cancel) + formCard(body, { maxWidth: "max-w-sm" })
  );
}

export function missingGroup(id) {
  return (
    pageHeader("Group not found") +
    card(`<p>There is no category group with the id ${escape(id)}. It may have been deleted.</p>
      <p class="mt-4">${linkButton("/budgets", "← Budget")}</p>`)
  );
}
