import { escape, formActions, formCard, pageHeader } from "slabkit";
import { fundFields } from "./fund_form.js";

export function sinkingFundsEdit(fund) {
  const cancel = `<a href="/sinking_funds" data-navigate="/sinking_funds"
      class="inline-block border-2 border-black font-bold text-sm px-4 py-2 hover:bg-gray-100">Cancel</a>`;
  return `${pageHeader("Edit Sinking Fund", cancel)}
${formCard(`<form id="edit-fund-form" class="space-y-4">
  ${fundFields(fund)}
  ${formActions("Save Fund", {
    cancelHref: "/sinking_funds",
    deleteLabel: "Delete Fund",
    deleteAttrs: `id="delete-fund-btn" data-fund-name="${escape(fund.name)}"`,
  })}
</form>`)}`;
}
