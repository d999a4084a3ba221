import { html, markup } from "slabkit";
import { formField, formInput, currencyInput, formSelect } from "../shared/_helpers.js";

export function groupOptions(groups, selectedId) {
  return groups.map(
    (g) =>
      html`<option value="${g.id}"${markup(Number(g.id) === Number(selectedId) ? " selected" : "")}>${g.name}</option>`,
  );
}

// The fields the new and edit forms share: icon and name, planned amount,
// group.
export function categoryFields({ emoji, name, planned, groups, groupId }) {
  const field = (label, control) => markup(formField(label, control));
  return html`<div class="flex gap-3">
      <div class="w-20">${field(
        "Icon",
        formInput(html`name="emoji" maxlength="2" value="${emoji ?? ""}"`, "text-center text-2xl"),
      )}</div>
      <div class="flex-1">${field(
        "Name",
        formInput(html`name="name" required autofocus value="${name ?? ""}"`),
      )}</div>
    </div>
    ${field("Planned Amount", currencyInput(html`name="planned_amount" value="${planned}"`))}
    ${field(
      "Group",
      formSelect(html`${groupOptions(groups, groupId)}`, 'name="category_group_id"'),
    )}`;
}
