import { formActions, formCard, pageHeader } from "../layouts/application.js";
import { linkButton } from "../shared/link_button.js";
import { fundFields } from "./fund_form.js";

export function sinkingFundsEdit(fund) {
  return `${pageHeader("Edit Sinking Fund", linkButton("/sinking_funds", "Cancel"))}
${formCard(`<form id="edit-fund-form">
  ${fundFields(fund)}
  ${formActions("Save Fund", {
    cancelHref: "/sinking_funds",
    deleteLabel: "Delete Fund",
    deleteAttrs: 'id="delete-fund-btn"',
  })}
</form>`)}`;
}

export function sinkingFundNotFound() {
  return `${pageHeader("Edit Sinking Fund", linkButton("/sinking_funds", "Back to Sinking Funds"))}
<p class="text-sm font-bold">This sinking fund no longer exists.</p>`;
}
