import { ApplicationModel } from "./application_model.js";

// A heading under which the categories of every month are shown.
export class CategoryGroup extends ApplicationModel {
  static get tableName() {
    return "category_groups";
  }

  static all() {
    return this.exec("SELECT * FROM category_groups ORDER BY position ASC, name ASC, id ASC");
  }
}
