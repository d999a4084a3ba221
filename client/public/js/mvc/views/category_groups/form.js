import { html, markup } from "slabkit";
import { modal, pageHeader, formCard, formActions, card } from "../layouts/application.js";
import { formField, formInput } from "../shared/_helpers.js";
import { linkButton } from "../shared/link_button.js";

const PLACEHOLDER = "e.g. Housing, Food, Savings";

function nameField(name) {
  const input = formInput(
    html`name="name" required autofocus placeholder="${PLACEHOLDER}" value="${name ?? ""}"`,
  );
  return markup(formField("Name", input));
}

// The new-group dialog for a group without id, the edit page otherwise.
export function form({ group }) {
  if (!group?.id) {
    const body = html`<form id="new-group-form" class="flex flex-col gap-4">${nameField("")}${markup(formActions("Create Group"))}</form>`;
    return markup(modal("New Group", body));
  }
  const cancel = linkButton("/budgets", "Cancel");
  const actions = formActions("Save", {
    cancelHref: "/budgets",
    deleteLabel: "Delete",
    deleteAttrs: 'id="delete-group-btn"',
  });
  const body = html`<form id="edit-group-form" class="flex flex-col gap-4">
    ${nameField(group.name)}
    ${markup(actions)}
  </form>`;
  return html`${markup(pageHeader(`Edit: ${group.name}`, cancel))}${markup(
    formCard(body, { maxWidth: "max-w-sm" }),
  )}`;
}

export function missingGroup(id) {
  const body = html`<p>There is no category group with the id ${id}. It may have been deleted.</p>
      <p class="mt-4">${linkButton("/budgets", "← Budget")}</p>`;
  return html`${markup(pageHeader("Group not found"))}${markup(card(body))}`;
}
