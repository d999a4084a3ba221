// Base of every page controller. The router makes a fresh instance for each
// dispatch, so controllers keep no state between pages.
import { navigate } from "../../navigation.js";

// The dialog currently shown in each modal slot, with its onClose.
const openDialogs = new WeakMap();
const wiredSlots = new WeakSet();

function closeDialog(slot) {
  const dialog = openDialogs.get(slot);
  openDialogs.delete(slot);
  slot.replaceChildren();
  dialog?.onClose?.();
}

// One listener per slot, so close controls drawn later into the dialog work too.
function wireSlot(slot) {
  if (wiredSlots.has(slot)) return;
  wiredSlots.add(slot);
  slot.addEventListener("click", (event) => {
    if (!openDialogs.has(slot)) return;
    const target = event.target;
    const backdrop = slot.firstElementChild;
    const closer = target instanceof Element ? target.closest("[data-close-modal]") : null;
    if ((backdrop && target === backdrop) || (closer && slot.contains(closer))) closeDialog(slot);
  });
}

// Draws a dialog into the shell's modal slot; page controllers (renderModal)
// and behaviours open dialogs through this one function.
export function openModal(html, { onClose } = {}) {
  const slot = document.getElementById("modal");
  wireSlot(slot);
  slot.innerHTML = html;
  openDialogs.set(slot, { onClose });
}

// Closes the dialog after the opener's own work (a saved form): the slot is
// emptied without calling onClose, whose way back the opener takes itself.
export function closeModal() {
  const slot = document.getElementById("modal");
  if (!slot) return;
  openDialogs.delete(slot);
  slot.replaceChildren();
}

export class ApplicationController {
  get mainContent() {
    return document.getElementById("main-content");
  }

  render(html) {
    this.mainContent.innerHTML = html;
  }

  // The first element of html is the backdrop: a click on it (not inside it)
  // closes the dialog, as does a click on any [data-close-modal] element.
  // Opening another dialog replaces this one without calling its onClose.
  renderModal(html, { onClose } = {}) {
    openModal(html, { onClose });
  }

  navigate(path) {
    navigate(path);
  }
}
