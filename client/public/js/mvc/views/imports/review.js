import { html, markup } from "slabkit";
import { card, cardWithHeader } from "../layouts/application.js";
import { formatDate } from "../shared/_helpers.js";
import { displayAmount } from "../shared/display_amount.js";
import { BUTTON_PRIMARY } from "../shared/link_button.js";
import { DATE_FORMATS } from "../../../statements/dates.js";
import { DELIMITER_NAMES, columnNames } from "../../../statements/csv_statement.js";

const FIELD = "border-2 border-black bg-white px-2 py-1 text-sm";
const LABEL = "flex flex-col gap-1 text-xs font-bold uppercase";
const PREVIEW_ROWS = 20;
const PROBLEMS_SHOWN = 50;

export const ACCOUNT_KINDS = [
  ["depository/checking", "Checking"],
  ["depository/savings", "Savings"],
  ["credit/credit card", "Credit card"],
  ["depository/cash", "Cash"],
];

function option(value, label, selected) {
  return html`<option value="${value}"${selected ? " selected" : ""}>${label}</option>`;
}

function fileLine(statement) {
  const parts = [statement.label, statement.encoding];
  if (statement.table)
    parts.push(`${DELIMITER_NAMES[statement.table.delimiter] ?? "other"}-separated`);
  return html`<p id="import-file-name" class="text-sm"><span class="font-bold">${statement.name}</span>
    <span class="text-gray-600">· ${parts.join(" · ")}</span></p>`;
}

// One block per account of the statement: where its rows go.
function targetBlock(source, index, target, accounts) {
  const choices = [
    option("new", "New account…", target.kind === "new"),
    ...accounts.map((a) =>
      option(
        String(a.id),
        `${a.institution_name ?? ""} — ${a.name ?? ""}`,
        target.kind === "existing" && target.accountId === a.id,
      ),
    ),
  ];
  const newFields =
    target.kind === "new"
      ? html`<label class="${LABEL}">Account name
          <input type="text" name="new-name" value="${target.name}" required maxlength="100" class="${FIELD}"></label>
        <label class="${LABEL}">Kind
          <select name="new-kind" class="${FIELD}">${ACCOUNT_KINDS.map(([v, l]) => option(v, l, v === target.kindValue))}</select></label>`
      : "";
  const title = source.key ? `Statement account ${source.name}` : "Import into";
  return html`<fieldset class="flex flex-wrap items-end gap-3" data-import-target="${index}">
    <legend class="mb-2 text-sm font-black uppercase">${title}</legend>
    <label class="${LABEL}">Account
      <select name="target" class="${FIELD}">${choices}</select></label>
    ${newFields}
  </fieldset>`;
}

function columnSelect(name, label, names, value, { optional = false } = {}) {
  const none = optional
    ? option("", "— none —", value === null)
    : option("", "— choose —", value === null);
  const options = names.map((n, i) => option(String(i), n, value === i));
  return html`<label class="${LABEL}">${label}
    <select name="${name}" class="${FIELD}">${none}${options}</select></label>`;
}

// The CSV column mapping form.
function mappingForm(statement) {
  const m = statement.mapping;
  const names = columnNames(statement.table, m.hasHeader);
  const split = m.layout === "split";
  return html`<form id="csv-mapping-form" class="flex flex-col gap-3">
    <label class="flex items-center gap-2 text-sm font-bold">
      <input type="checkbox" name="hasHeader"${m.hasHeader ? " checked" : ""}> The first row holds column names</label>
    <div class="flex flex-wrap gap-3">
      ${columnSelect("date", "Date", names, m.date)}
      <label class="${LABEL}">Date format
        <select name="dateFormat" class="${FIELD}">${DATE_FORMATS.map((f) => option(f.id, f.label, f.id === m.dateFormat))}</select></label>
      ${columnSelect("description", "Description", names, m.description)}
      ${columnSelect("payee", "Payee", names, m.payee, { optional: true })}
      ${columnSelect("memo", "Memo", names, m.memo, { optional: true })}
    </div>
    <div class="flex flex-wrap gap-3">
      <label class="${LABEL}">Amounts in
        <select name="amountLayout" class="${FIELD}">
          ${option("one", "One amount column", !split)}${option("split", "Debit and credit columns", split)}</select></label>
      ${split ? [columnSelect("debit", "Debit (money out)", names, m.debit), columnSelect("credit", "Credit (money in)", names, m.credit)] : columnSelect("amount", "Amount", names, m.amount)}
      ${
        split
          ? ""
          : html`<label class="${LABEL}">Money out is
        <select name="outflow" class="${FIELD}">
          ${option("negative", "Negative amounts", m.outflow !== "positive")}${option("positive", "Positive amounts", m.outflow === "positive")}</select></label>`
      }
    </div>
  </form>`;
}

// The page's review: file line, CSV mapping, targets and the preview.
export function review(statement, targets, accounts) {
  const targetBlocks = statement.accounts.map((source, i) =>
    targetBlock(source, i, targets[i], accounts),
  );
  const body = html`<div class="flex flex-col gap-4 p-4">${fileLine(statement)}
      ${statement.format === "csv" ? mappingForm(statement) : ""}
      <form id="import-targets-form" class="flex flex-col gap-4">${targetBlocks}</form></div>`;
  return html`${markup(card(body))}<div id="import-preview"></div>`;
}

function statusLabel(status) {
  if (status === "new") return html`<span class="text-xs font-bold text-green-700">new</span>`;
  if (status === "changed")
    return html`<span class="text-xs font-bold text-gray-600">already imported (updated)</span>`;
  return html`<span class="text-xs font-bold text-gray-500">already imported</span>`;
}

// Counts, the first rows as they will be stored and the unreadable lines.
// preview: { rows: [{ row, status }], counts: { new, imported, unreadable },
// problems: [{ line, reason }], error }.
export function preview({ rows, counts, problems, error }) {
  if (error) {
    return markup(
      card(
        html`<p id="import-preview-error" class="p-4 text-sm font-bold text-red-700">${error}</p>`,
      ),
    );
  }
  const countLine = html`<p id="import-counts" class="text-sm font-bold">${counts.new} new · ${counts.imported} already imported · ${counts.unreadable} unreadable</p>`;
  const shown = rows.slice(0, PREVIEW_ROWS);
  const table = shown.length
    ? html`<table class="w-full text-sm"><thead><tr class="text-left text-xs uppercase text-gray-500">
        <th class="py-1">Date</th><th>Name</th><th class="text-right">Amount</th><th class="text-right">Status</th></tr></thead>
        <tbody id="import-preview-rows">${shown.map(
          ({ row, status }) => html`<tr class="border-t border-gray-200">
          <td class="py-1 whitespace-nowrap">${formatDate(row.date)}</td>
          <td class="px-2">${row.merchant_name || row.name}</td>
          <td class="text-right whitespace-nowrap">${displayAmount(row.amount)}</td>
          <td class="text-right">${statusLabel(status)}</td></tr>`,
        )}</tbody></table>${rows.length > shown.length ? html`<p class="mt-2 text-xs text-gray-500">and ${rows.length - shown.length} more</p>` : ""}`
    : html`<p class="text-sm text-gray-500">No readable rows.</p>`;
  const problemList = problems.length
    ? html`<div class="mt-4"><p class="text-xs font-black uppercase text-red-700">Unreadable lines</p>
        <ul id="import-problems" class="text-sm text-red-700">${problems
          .slice(0, PROBLEMS_SHOWN)
          .map(
            (p) => html`<li>Line ${Number(p.line)}: ${p.reason}</li>`,
          )}</ul>${problems.length > PROBLEMS_SHOWN ? html`<p class="text-xs text-red-700">and ${problems.length - PROBLEMS_SHOWN} more</p>` : ""}</div>`
    : "";
  const button = html`<button type="button" id="import-submit" class="${BUTTON_PRIMARY}"${counts.new + counts.changed > 0 ? "" : " disabled"}>${
    counts.new > 0
      ? `Import ${counts.new} transaction${counts.new === 1 ? "" : "s"}`
      : counts.changed > 0
        ? "Update imported rows"
        : "Nothing new to import"
  }</button>`;
  const body = html`<div class="flex flex-col gap-3 p-4">${countLine}${table}${problemList}
      <div class="flex items-center gap-3">${button}<span id="import-status" class="text-sm text-gray-600"></span></div></div>`;
  return markup(cardWithHeader("Preview", body));
}
