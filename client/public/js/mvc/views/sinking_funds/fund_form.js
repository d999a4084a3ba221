import { currencyInput, escape, formField, formInput, formTextarea } from "../shared/_helpers.js";

const value = (v) => (v == null ? "" : escape(v));

// The fields of the new-fund and edit-fund forms, filled from `fund`.
export function fundFields(fund = {}) {
  return `<div class="grid grid-cols-[6rem_1fr] gap-3">
  ${formField("Icon", formInput(`type="text" name="emoji" maxlength="2" value="${value(fund.emoji)}"`))}
  ${formField(
    "Name",
    formInput(
      `type="text" name="name" required autofocus placeholder="e.g. Emergency Fund" value="${value(fund.name)}"`,
    ),
  )}
</div>
${formField(
  "Goal Amount",
  currencyInput(`name="goal_amount" placeholder="0.00" value="${value(fund.goal_amount)}"`),
)}
${formField(
  "Target Date (optional)",
  formInput(`type="date" name="target_date" value="${value(fund.target_date)}"`),
)}
${formField(
  "Notes (optional)",
  formTextarea(
    `name="notes" rows="2" placeholder="What is this for?" value="${value(fund.notes)}"`,
  ),
)}`;
}

// The form's fund attributes: empty optional fields become NULL and a goal
// that reads as no number becomes 0.
export function readFundForm(form) {
  const data = new FormData(form);
  const text = (name) => String(data.get(name) ?? "");
  const optional = (name) => text(name) || null;
  const goal = parseFloat(text("goal_amount"));
  return {
    name: text("name"),
    emoji: optional("emoji"),
    goal_amount: Number.isFinite(goal) ? goal : 0,
    target_date: optional("target_date"),
    notes: optional("notes"),
  };
}
