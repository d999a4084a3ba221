import { ApplicationController } from "./application_controller.js";
import { takeImportNotice } from "../import_outcome.js";
import { dataShow } from "../views/data/show.js";

// Draws the data page; the "data" behaviour does the export and the import.
export class DataController extends ApplicationController {
  async show() {
    this.render(dataShow({ notice: await takeImportNotice() }));
  }
}
