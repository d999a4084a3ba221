import { html, markup } from "slabkit";
import { modal } from "../layouts/application.js";
import { BUTTON_PRIMARY } from "../shared/link_button.js";

// What "Apply rules" would assign, rule by rule, before anything is written.
export function applyRulesModal({ perRule, total }) {
  const lines = perRule.length
    ? html`<ul id="apply-rules-list" class="mb-4 text-sm">${perRule.map(
        ({ rule, count }) =>
          html`<li class="py-1"><span class="font-bold">${rule.pattern}</span> → ${rule.category_name}: ${count} transaction${count === 1 ? "" : "s"}</li>`,
      )}</ul>`
    : html`<p id="apply-rules-list" class="mb-4 text-sm">No rule matches an unassigned transaction.</p>`;
  const button = total
    ? html`<button type="button" id="apply-rules-confirm" class="${BUTTON_PRIMARY}">Assign ${total} transaction${total === 1 ? "" : "s"}</button>`
    : "";
  const body = html`${lines}<div class="flex gap-2">${button}
    <button type="button" data-close-modal class="border-2 border-black px-4 py-2 text-sm font-black uppercase">Close</button></div>`;
  return markup(modal("Apply Merchant Rules", body));
}
