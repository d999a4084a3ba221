import { html } from "slabkit";
import { monthLabel } from "../shared/_helpers.js";

// Shown while the categories of one month are copied into another; the bar
// fills as each category is written.
export function copyProgress(fromMonth, month, total) {
  return html`<div class="mx-auto max-w-md py-16 text-center" role="status">
  <p class="mb-3 text-sm text-gray-600">Copying ${Number(total)} categories from ${monthLabel(fromMonth)} to ${monthLabel(month)}…</p>
  <progress id="copy-progress" class="h-2 w-full" max="${Number(total)}" value="0"
    aria-label="Copy progress"></progress>
</div>`;
}
