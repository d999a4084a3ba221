import { currencyInput, escape, formField, formInput, formTextarea } from "slabkit";

const attr = (value) => (value == null ? "" : escape(value));

// The fields shared by the new-fund and edit-fund pages. A text area has no
// value attribute: the edit page fills the notes in after drawing.
export function fundFields(fund = {}) {
  return `
<div class="grid grid-cols-[5rem_1fr] gap-3">
  ${formField("Icon", formInput(`type="text" name="emoji" maxlength="2" value="${attr(fund.emoji)}"`))}
  ${formField(
    "Name",
    formInput(
      `type="text" name="name" required autofocus placeholder="e.g. Emergency Fund" value="${attr(fund.name)}"`,
    ),
  )}
</div>
${formField(
  "Goal Amount",
  currencyInput(`name="goal_amount" placeholder="0.00" value="${attr(fund.goal_amount)}"`),
)}
${formField("Target Date (optional)", formInput(`type="date" name="target_date" value="${attr(fund.target_date)}"`))}
${formField(
  "Notes (optional)",
  formTextarea(`name="notes" rows="2" placeholder="What is this for?"`),
)}`;
}

// Reads the form into a fund's attributes: empty optional fields become NULL
// and a goal that reads as no number becomes 0.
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
