import { BUTTON_PRIMARY, BUTTON_SECONDARY, escape } from "slabkit";

// An in-app link drawn as a button. `text` is HTML (escape what came from a
// user before passing it).
export function linkButton(path, text, { primary = false } = {}) {
  const href = escape(path);
  return `<a href="${href}" data-navigate="${href}" class="inline-block ${primary ? BUTTON_PRIMARY : BUTTON_SECONDARY}">${text}</a>`;
}

export { BUTTON_PRIMARY, BUTTON_SECONDARY };
