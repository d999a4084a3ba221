import { escape } from "../shared/_helpers.js";
import { formField, formInput, currencyInput, formSelect } from "../shared/_helpers.js";

export function groupOptions(groups, selectedId) {
  return groups
    .map(
      (g) =>
        `<option value="${g.id}"${Number(g.id) === Number(selectedId) ? " selected" : ""}>${escape(g.name)}</option>`,
    )
    .join("");
}

// The fields the new and edit forms share: icon and name, planned amount,
// group.
export function categoryFields({ emoji, name, planned, groups, groupId }) {
  return `<div class="flex gap-3">
      <div class="w-20">${formField(
        "Icon",
        formInput(
          `name="emoji" maxlength="2" value="${escape(emoji ?? "")}"`,
          "text-center text-2xl",
        ),
      )}</div>
      <div class="flex-1">${formField(
        "Name",
        formInput(`name="name" required autofocus value="${escape(name ?? "")}"`),
      )}</div>
    </div>
    ${formField("Planned Amount", currencyInput(`name="planned_amount" value="${escape(planned)}"`))}
    ${formField("Group", formSelect(groupOptions(groups, groupId), 'name="category_group_id"'))}`;
}
