import { html, markup } from "slabkit";
import { currencyInput, formField, formInput, formTextarea } from "../shared/_helpers.js";

// The fields of the new-fund and edit-fund forms, filled from `fund`.
export function fundFields(fund = {}) {
  const field = (label, control) => markup(formField(label, control));
  return html`<div class="grid grid-cols-[6rem_1fr] gap-3">
  ${field("Icon", formInput(html`type="text" name="emoji" maxlength="2" value="${fund.emoji}"`))}
  ${field(
    "Name",
    formInput(
      html`type="text" name="name" required autofocus placeholder="e.g. Emergency Fund" value="${fund.name}"`,
    ),
  )}
</div>
${field(
  "Goal Amount",
  currencyInput(html`name="goal_amount" placeholder="0.00" value="${fund.goal_amount}"`),
)}
${field(
  "Target Date (optional)",
  formInput(html`type="date" name="target_date" value="${fund.target_date}"`),
)}
${field(
  "Notes (optional)",
  formTextarea(html`name="notes" rows="2" placeholder="What is this for?" value="${fund.notes}"`),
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
