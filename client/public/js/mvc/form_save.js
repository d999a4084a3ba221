// How every page form saves: the page handles the submission (the default one
// is prevented), a form saves once at a time (Enter pressed twice or a double
// click while the save runs is ignored), and the form shows that it is saving
// until the save ends. A failing save gives the form back and is reported.
//
//   onSave(form, async () => { await Fund.create(readFundForm(form)); navigate("/sinking_funds"); });
import { reportFailure } from "../failure_report.js";

export const SAVING_LABEL = "Saving…";

// Marks the form busy; returns what puts it back as it was.
function showSaving(form) {
  form.dataset.saving = "1";
  form.setAttribute("aria-busy", "true");
  const buttons = [...form.querySelectorAll('button[type="submit"], input[type="submit"]')];
  const before = buttons.map((b) => ({
    button: b,
    disabled: b.disabled,
    label: b.tagName === "INPUT" ? b.value : b.textContent,
  }));
  for (const b of buttons) {
    b.disabled = true;
    if (b.tagName === "INPUT") b.value = SAVING_LABEL;
    else b.textContent = SAVING_LABEL;
  }
  return () => {
    delete form.dataset.saving;
    form.removeAttribute("aria-busy");
    for (const { button, disabled, label } of before) {
      button.disabled = disabled;
      if (button.tagName === "INPUT") button.value = label;
      else button.textContent = label;
    }
  };
}

export function isSaving(form) {
  return form?.dataset.saving === "1";
}

export function onSave(form, save) {
  form?.addEventListener("submit", async (event) => {
    event.preventDefault();
    if (isSaving(form)) return;
    const restore = showSaving(form);
    try {
      await save(event);
    } catch (error) {
      reportFailure(error);
    } finally {
      restore();
    }
  });
}
