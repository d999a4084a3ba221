import { html, markup } from "slabkit";
import { formActions, formCard, pageHeader } from "../layouts/application.js";
import { linkButton } from "../shared/link_button.js";
import { fundFields } from "./fund_form.js";

export function sinkingFundsEdit(fund) {
  const actions = formActions("Save Fund", {
    cancelHref: "/sinking_funds",
    deleteLabel: "Delete Fund",
    deleteAttrs: 'id="delete-fund-btn"',
  });
  const form = html`<form id="edit-fund-form">
  ${fundFields(fund)}
  ${markup(actions)}
</form>`;
  return html`${markup(pageHeader("Edit Sinking Fund", linkButton("/sinking_funds", "Cancel")))}
${markup(formCard(form))}`;
}

export function sinkingFundNotFound() {
  const back = linkButton("/sinking_funds", "Back to Sinking Funds");
  return html`${markup(pageHeader("Edit Sinking Fund", back))}
<p class="text-sm font-bold">This sinking fund no longer exists.</p>`;
}
