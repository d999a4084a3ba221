import { ApplicationController, closeModal } from "./application_controller.js";
import { CategoryGroup } from "../models/category_group.js";
import { focusAutofocus, formValues } from "../form_values.js";
import { currentMonth } from "../views/shared/_helpers.js";
import { form, missingGroup } from "../views/category_groups/form.js";
import { confirmDialog } from "../../confirm_dialog.js";
import { onSave } from "../form_save.js";

// Adding, renaming and deleting category groups. Both pages return to the
// current month's budget.
export class CategoryGroupsController extends ApplicationController {
  new() {
    const back = `/budgets/${currentMonth()}`;
    this.renderModal(form({ group: {} }), { onClose: () => this.navigate(back) });
    const el = document.getElementById("new-group-form");
    focusAutofocus(el);
    onSave(el, async () => {
      await CategoryGroup.create({ name: formValues(el).name ?? "", position: 0 });
      closeModal();
      this.navigate(back);
    });
  }

  async edit({ id }) {
    const group = await CategoryGroup.find(id);
    if (!group) {
      this.render(missingGroup(id));
      return;
    }
    const back = `/budgets/${currentMonth()}`;
    this.render(form({ group }));
    const el = document.getElementById("edit-group-form");
    focusAutofocus(el);
    onSave(el, async () => {
      await CategoryGroup.update(id, { name: formValues(el).name ?? "" });
      this.navigate(back);
    });
    document.getElementById("delete-group-btn")?.addEventListener("click", async (event) => {
      event.preventDefault();
      if (!(await confirmDialog(`Delete "${group.name}"?`))) return;
      await CategoryGroup.destroy(id);
      this.navigate(back);
    });
  }
}
