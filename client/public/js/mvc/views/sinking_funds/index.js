import { html, markup } from "slabkit";
import { card, emptyState, pageHeader } from "../layouts/application.js";
import { linkButton } from "../shared/link_button.js";
import { fundCard } from "./fund_card.js";

export function sinkingFundsIndex(funds) {
  const create = linkButton("/sinking_funds/new", "+ New Fund", { primary: true });
  const header = markup(pageHeader("Sinking Funds", create));
  if (funds.length === 0) {
    const body = html`<div class="p-4">${markup(emptyState("No sinking funds yet.", "🏦"))}
  <div class="mt-4 text-center">${linkButton("/sinking_funds/new", "Create one", { primary: true })}</div>
</div>`;
    return html`${header}${markup(card(body))}`;
  }
  return html`${header}<div class="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3">
  ${funds.map(fundCard)}
</div>`;
}
