import { formActions, formCard, pageHeader } from "../layouts/application.js";
import { linkButton } from "../shared/link_button.js";
import { fundFields } from "./fund_form.js";

export function sinkingFundsNew() {
  return `${pageHeader("New Sinking Fund", linkButton("/sinking_funds", "Cancel"))}
${formCard(`<form id="new-fund-form">
  ${fundFields()}
  ${formActions("Create Fund", { cancelHref: "/sinking_funds" })}
</form>`)}`;
}
