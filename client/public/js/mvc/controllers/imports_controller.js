import { ApplicationController } from "./application_controller.js";
import { Account } from "../models/account.js";
import { StatementAccount } from "../models/statement_account.js";
import { CsvMapping } from "../models/csv_mapping.js";
import { StatementImport } from "../models/statement_import.js";
import { optionalId } from "../form_values.js";
import { importPage, importError, loadingLine } from "../views/imports/new.js";
import { accountKindOf } from "../../statements/ofx_rows.js";

// The readers and the review (papaparse among them) load with the first file,
// not with every start of the program.
const readers = () =>
  Promise.all([
    import("../../statements/statement_file.js"),
    import("../../statements/csv_statement.js"),
    import("../views/imports/review.js"),
  ]).then(([file, csv, views]) => ({ ...file, ...csv, ...views }));

const TAG = "[imports]";

function messageOf(error) {
  return String(error?.message ?? error).replace(/^[a-z_]+\.[a-z_]+: /, "");
}

// The key under which a statement's own account is remembered. Files that
// name no account (CSV, most QIF) remember the account of the last such file.
function sourceKeyOf(statement, source) {
  if (statement.format === "ofx") return `ofx:${source.key}`;
  return `${statement.format}:${source.key ?? ""}`;
}

function suggestedName(statement, source) {
  if (statement.format === "ofx") {
    const kind = accountKindOf(source.type).subtype;
    const label = kind.charAt(0).toUpperCase() + kind.slice(1);
    return source.accountNumber ? `${label} ${source.name}` : label;
  }
  if (source.name) return source.name;
  return statement.name.replace(/\.[^.]+$/, "").slice(0, 60) || "Imported account";
}

function kindValueOf(statement, source) {
  const kind = accountKindOf(statement.format === "ofx" ? source.type : "");
  return `${kind.account_type}/${kind.subtype}`;
}

// The import page: read a statement file, map it to accounts (and, for CSV,
// its columns), preview what is new, then write it in one transaction.
export class ImportsController extends ApplicationController {
  #accounts = [];
  #statement = null;
  #targets = [];
  #plan = null;
  #preview = null;
  #generation = 0;
  #preferredAccountId = null;
  #modules = null;

  async new(params = {}) {
    this.#accounts = await Account.all();
    this.#preferredAccountId = optionalId(params.account_id);
    this.render(importPage());
    this.#wireChooser();
    if (params.file) await this.#loadPicked(String(params.file));
  }

  #wireChooser() {
    const root = this.mainContent;
    root.querySelector("#import-choose")?.addEventListener("click", async () => {
      try {
        const h = await import("../../host-bindings.js");
        const file = await h.chooseStatementFile();
        if (file) await this.#loadPicked(file.id);
      } catch (error) {
        this.#showError(messageOf(error));
      }
    });
    const input = root.querySelector("#import-file-input");
    input?.addEventListener("change", async () => {
      const file = input.files?.[0];
      if (file) await this.#loadBrowserFile(file);
    });
    const drop = root.querySelector("#import-drop");
    drop?.addEventListener("dragover", (event) => {
      event.preventDefault();
      drop.classList.add("bg-yellow-50");
    });
    drop?.addEventListener("dragleave", () => drop.classList.remove("bg-yellow-50"));
    drop?.addEventListener("drop", async (event) => {
      event.preventDefault();
      drop.classList.remove("bg-yellow-50");
      const file = event.dataTransfer?.files?.[0];
      if (file) await this.#loadBrowserFile(file);
    });
  }

  async #loadPicked(id) {
    try {
      const h = await import("../../host-bindings.js");
      const { name, bytes } = await h.readStatementFile(id);
      await this.#load({ name, bytes, pickedId: id });
    } catch (error) {
      this.#showError(messageOf(error));
    }
  }

  async #loadBrowserFile(file) {
    if (file.size > 25 * 1024 * 1024) {
      this.#showError(
        `${file.name}: the file is larger than 25 MB; a statement is much smaller, so this is probably not one`,
      );
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    await this.#load({ name: file.name, bytes });
  }

  #showError(message) {
    const box = document.getElementById("import-error");
    if (box) box.innerHTML = message ? importError(message) : "";
  }

  async #load(source) {
    const generation = ++this.#generation;
    this.#showError("");
    const reviewBox = document.getElementById("import-review");
    if (!reviewBox) return;
    reviewBox.innerHTML = loadingLine(source.name);
    let statement;
    try {
      const h = await import("../../host-bindings.js");
      this.#modules = await readers();
      statement = await this.#modules.readStatement(source, { parseOfx: h.parseOfxStatement });
    } catch (error) {
      if (generation !== this.#generation) return;
      reviewBox.innerHTML = "";
      this.#showError(`${source.name}: ${messageOf(error)}`);
      return;
    }
    if (generation !== this.#generation) return;
    this.#statement = statement;
    this.#targets = await this.#initialTargets(statement);
    await this.#useSavedMapping();
    this.#drawReview();
  }

  async #initialTargets(statement) {
    const keys = statement.accounts.map((s) => sourceKeyOf(statement, s));
    const remembered = await StatementAccount.accountsFor(keys);
    const single = statement.accounts.length === 1;
    return statement.accounts.map((source) => {
      const key = sourceKeyOf(statement, source);
      const accountId = (key && remembered.get(key)) ?? (single ? this.#preferredAccountId : null);
      if (accountId && this.#accounts.some((a) => a.id === accountId)) {
        return { kind: "existing", accountId, sourceKey: key };
      }
      return {
        kind: "new",
        name: suggestedName(statement, source),
        kindValue: kindValueOf(statement, source),
        sourceKey: key,
      };
    });
  }

  // A CSV going to an account that was imported into before starts with the
  // mapping used then, when it fits the file's columns.
  async #useSavedMapping() {
    const statement = this.#statement;
    const target = this.#targets[0];
    if (statement.format !== "csv" || target?.kind !== "existing") return;
    const saved = await CsvMapping.forAccount(target.accountId);
    if (!saved) return;
    const columns = ["date", "description", "amount", "debit", "credit", "payee", "memo"];
    const fits = columns.every(
      (c) => saved[c] === null || saved[c] === undefined || saved[c] < statement.table.width,
    );
    if (fits) statement.mapping = { ...statement.mapping, ...saved };
  }

  #drawReview() {
    const reviewBox = document.getElementById("import-review");
    reviewBox.innerHTML = this.#modules.review(this.#statement, this.#targets, this.#accounts);
    reviewBox.querySelector("#csv-mapping-form")?.addEventListener("change", () => {
      this.#readMapping();
      this.#drawReview();
    });
    const targetsForm = reviewBox.querySelector("#import-targets-form");
    targetsForm?.addEventListener("change", async (event) => {
      const redraw = event.target?.name === "target";
      this.#readTargets();
      if (redraw) {
        await this.#useSavedMapping();
        this.#drawReview();
      } else {
        await this.#refreshPreview();
      }
    });
    targetsForm?.addEventListener("submit", (event) => event.preventDefault());
    void this.#refreshPreview();
  }

  #readMapping() {
    const form = document.getElementById("csv-mapping-form");
    if (!form) return;
    const value = (name) => form.elements.namedItem(name)?.value ?? "";
    const column = (name) => optionalId(value(name));
    const layout = value("amountLayout") === "split" ? "split" : "one";
    const previous = this.#statement.mapping;
    const same = layout === (previous.layout ?? "one");
    this.#statement.mapping = {
      hasHeader: form.elements.namedItem("hasHeader")?.checked ?? false,
      date: column("date"),
      dateFormat: value("dateFormat") || "ymd",
      description: column("description"),
      payee: column("payee"),
      memo: column("memo"),
      layout,
      amount:
        layout === "one"
          ? same
            ? column("amount")
            : (previous.debit ?? previous.credit ?? null)
          : (previous.amount ?? null),
      debit:
        layout === "split"
          ? same
            ? column("debit")
            : (previous.amount ?? null)
          : (previous.debit ?? null),
      credit: layout === "split" ? (same ? column("credit") : null) : (previous.credit ?? null),
      outflow: value("outflow") || previous.outflow || "negative",
    };
  }

  #readTargets() {
    for (const block of document.querySelectorAll("[data-import-target]")) {
      const index = Number(block.dataset.importTarget);
      const previous = this.#targets[index];
      const choice = block.querySelector("select[name=target]")?.value ?? "new";
      if (choice === "new") {
        this.#targets[index] = {
          kind: "new",
          name: block.querySelector("input[name=new-name]")?.value ?? previous.name ?? "",
          kindValue: block.querySelector("select[name=new-kind]")?.value ?? previous.kindValue,
          sourceKey: previous.sourceKey,
        };
        if (previous.kind !== "new") {
          this.#targets[index].name = suggestedName(
            this.#statement,
            this.#statement.accounts[index],
          );
          this.#targets[index].kindValue = kindValueOf(
            this.#statement,
            this.#statement.accounts[index],
          );
        }
      } else {
        this.#targets[index] = {
          kind: "existing",
          accountId: Number(choice),
          sourceKey: previous.sourceKey,
        };
      }
    }
  }

  // Rows of the file with the current mapping: { rows, problems } or an error.
  #readRows() {
    const statement = this.#statement;
    if (statement.format !== "csv") return { rows: statement.rows, problems: statement.problems };
    return this.#modules.applyCsvMapping(statement.table, statement.mapping);
  }

  #groups(rows) {
    const statement = this.#statement;
    return statement.accounts.map((source, i) => {
      const target = this.#targets[i];
      const [account_type, subtype] = (target.kindValue ?? "depository/checking").split("/");
      const groupRows = rows.filter((r) => (r.sourceKey ?? "") === (source.key ?? ""));
      const existing = this.#accounts.find((a) => a.id === target.accountId);
      const credit = (existing?.account_type ?? account_type) === "credit";
      const balance =
        statement.format === "ofx" && source.ledgerBalance !== null
          ? {
              current: credit ? -source.ledgerBalance : source.ledgerBalance,
              available: source.availableBalance,
            }
          : null;
      return {
        sourceKey: target.sourceKey,
        target:
          target.kind === "existing"
            ? { accountId: target.accountId }
            : { newAccount: { name: target.name.trim(), account_type, subtype } },
        rows: groupRows,
        balance,
        mask: source.accountNumber ? String(source.accountNumber).slice(-4) : null,
      };
    });
  }

  async #refreshPreview() {
    const generation = ++this.#generation;
    const box = document.getElementById("import-preview");
    if (!box) return;
    let read;
    try {
      read = this.#readRows();
    } catch (error) {
      this.#plan = null;
      box.innerHTML = this.#modules.preview({ error: messageOf(error) });
      return;
    }
    let plan;
    try {
      plan = await StatementImport.plan(this.#groups(read.rows));
    } catch (error) {
      if (generation !== this.#generation) return;
      this.#plan = null;
      box.innerHTML = this.#modules.preview({ error: messageOf(error) });
      return;
    }
    if (generation !== this.#generation) return;
    this.#plan = plan;
    const rows = plan.groups.flatMap((g) => g.rows.map((row, i) => ({ row, status: g.status[i] })));
    rows.sort((a, b) => a.row.line - b.row.line);
    const counts = {
      new: rows.filter((r) => r.status === "new").length,
      changed: rows.filter((r) => r.status === "changed").length,
      imported: rows.filter((r) => r.status !== "new").length,
      unreadable: read.problems.length,
    };
    box.innerHTML = this.#modules.preview({ rows, counts, problems: read.problems });
    box
      .querySelector("#import-submit")
      ?.addEventListener("click", (event) => this.#submit(event.currentTarget));
  }

  async #submit(button) {
    const plan = this.#plan;
    if (!plan) return;
    const status = document.getElementById("import-status");
    const unnamed = plan.groups.find((g) => g.target.newAccount && !g.target.newAccount.name);
    if (unnamed) {
      if (status) status.textContent = "Give the new account a name.";
      return;
    }
    button.disabled = true;
    if (status) status.textContent = "Importing…";
    try {
      const csvMapping = this.#statement.format === "csv" ? this.#statement.mapping : null;
      const { accountIds, added, assigned } = await StatementImport.commit(plan, { csvMapping });
      console.info(TAG, "imported", added, "rows,", assigned, "assigned by rules");
      this.navigate(
        accountIds.length === 1 ? `/transactions?account_id=${accountIds[0]}` : "/transactions",
      );
    } catch (error) {
      button.disabled = false;
      if (status) status.textContent = "";
      this.#showError(`Nothing was imported: ${messageOf(error)}`);
    }
  }
}
