import { html, markup } from "slabkit";
import { formActions, formCard, pageHeader } from "../layouts/application.js";
import { linkButton } from "../shared/link_button.js";
import { fundFields } from "./fund_form.js";

export function sinkingFundsNew() {
  const form = html`<form id="new-fund-form">
  ${fundFields()}
  ${markup(formActions("Create Fund", { cancelHref: "/sinking_funds" }))}
</form>`;
  return html`${markup(pageHeader("New Sinking Fund", linkButton("/sinking_funds", "Cancel")))}
${markup(formCard(form))}`;
}
