import { formActions, formCard, pageHeader } from "slabkit";
import { fundFields } from "./fund_form.js";

export function sinkingFundsNew() {
  const cancel = `<a href="/sinking_funds" data-navigate="/sinking_funds"
      class="inline-block border-2 border-black font-bold text-sm px-4 py-2 hover:bg-gray-100">Cancel</a>`;
  return `${pageHeader("New Sinking Fund", cancel)}
${formCard(`<form id="new-fund-form" class="space-y-4">
  ${fundFields()}
  ${formActions("Create Fund", { cancelHref: "/sinking_funds" })}
</form>`)}`;
}
