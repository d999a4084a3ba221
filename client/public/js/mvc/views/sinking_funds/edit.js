import { html, markup } from "slabkit";
import { formActions, formCard, pageHeader } from "../layouts/application.js";
import { linkButton } from "../shared/link_button.js";
import { fundFields } from "./fund_form.js";

export function sinkingFundsEdit(fund) {
  return html`${markup(pageHeader("Edit Sinking Fund", linkButton("/sinking_funds", "Cancel")))}
  ${markup(
    formCard(
      html`<form id="edit-fund-form">
        ${fundFields(fund)}
        ${markup(
          formActions("Save Fund", {
            cancelHref: "/sinking_funds",
            deleteLabel: "Delete Fund",
            deleteAttrs: 'id="delete-fund-btn"',
          }),
        )}
      </form>`,
    ),
  )}`;
}

export function sinkingFundNotFound() {
  return html`${markup(pageHeader("Edit Sinking Fund", linkButton("/sinking_funds", "Back to Sinking Funds")))}
    <p class="text-sm font-bold">This sinking fund no longer exists.</p>`;
}
