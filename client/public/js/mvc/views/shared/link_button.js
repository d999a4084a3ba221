import { BUTTON_PRIMARY, BUTTON_SECONDARY, html } from "slabkit";

// An in-app link drawn as a button. `text` is escaped unless it is `html`.
export function linkButton(path, text, { primary = false } = {}) {
  return html`<a href="${path}" data-navigate="${path}" class="inline-block ${primary ? BUTTON_PRIMARY : BUTTON_SECONDARY}">${text}</a>`;
}

export { BUTTON_PRIMARY, BUTTON_SECONDARY };
