// slabkit: the view kit. Plain functions that return HTML text in one look:
// black and yellow, heavy borders, monospace.
//
// Conventions: arguments named `attrs` are raw attribute text put on the
// produced element, and `html` arguments go in as they are; every other text
// (titles, labels, messages) goes through `escape`, the one HTML escape of the
// client. Views build their own HTML with the `html` template below.

const ESCAPES = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#39;",
  "`": "&#96;",
};

export function escape(value) {
  if (value == null) return "";
  return String(value).replace(/[&<>"'`]/g, (c) => ESCAPES[c]);
}

// ---- Escaping by construction --------------------------------------------
//
//   html`<p class="name">${row.name}</p>${markup(card(body))}`
//
// `html` escapes every interpolated value except HTML marked as such: what
// `html` itself returned, and the kit's own output (or other HTML text the
// view trusts) wrapped in `markup`. Arrays are joined, each item treated the
// same way; null, undefined and false give nothing. The result is an `Html`,
// whose text is what it converts to wherever a string is wanted (innerHTML,
// concatenation, another template, the kit's html arguments).

export class Html {
  #text;

  constructor(text) {
    this.#text = text;
  }

  toString() {
    return this.#text;
  }

  valueOf() {
    return this.#text;
  }
}

export function markup(text) {
  if (text instanceof Html) return text;
  return new Html(text == null ? "" : String(text));
}

function interpolation(value) {
  if (value instanceof Html) return value.toString();
  if (Array.isArray(value)) return value.map(interpolation).join("");
  if (value == null || value === false) return "";
  return escape(value);
}

export function html(strings, ...values) {
  let text = strings[0];
  for (let i = 0; i < values.length; i++) text += interpolation(values[i]) + strings[i + 1];
  return new Html(text);
}

// ---- Formats ------------------------------------------------------------

const currency = new Intl.NumberFormat("en-US", { style: "currency", currency: "USD" });

export function formatCurrency(amount) {
  const n = Number(amount);
  return currency.format(Number.isFinite(n) ? n : 0);
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})/;
const dayFormat = new Intl.DateTimeFormat("en-US", {
  month: "short",
  day: "numeric",
  year: "numeric",
  timeZone: "UTC",
});

export function formatDate(date) {
  const m = DAY.exec(date ?? "");
  if (!m) return date == null ? "" : String(date);
  return dayFormat.format(new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]))));
}

export function currentMonth(now = new Date()) {
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}`;
}

const monthFormat = new Intl.DateTimeFormat("en-US", {
  month: "long",
  year: "numeric",
  timeZone: "UTC",
});

export function monthLabel(month) {
  const m = /^(\d{4})-(\d{1,2})/.exec(month ?? "");
  if (!m) return month == null ? "" : String(month);
  return monthFormat.format(new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, 1)));
}

// ---- Page structure -----------------------------------------------------

export function pageHeader(title, actions = "") {
  return `<div class="sk-page-header flex flex-wrap items-center justify-between gap-3 mb-6 border-b-4 border-black pb-3">
  <h1 class="text-2xl font-black uppercase tracking-wide">${escape(title)}</h1>
  ${actions ? `<div class="flex flex-wrap items-center gap-2">${actions}</div>` : ""}
</div>`;
}

export function card(html) {
  return `<div class="sk-card bg-white border-2 border-black mb-6">${html}</div>`;
}

export function cardHeader(title, actions = "") {
  return `<div class="flex items-center justify-between gap-3 bg-black text-yellow-400 px-4 py-2">
  <h2 class="text-sm font-black uppercase tracking-widest">${escape(title)}</h2>
  ${actions ? `<div class="flex items-center gap-2 text-white">${actions}</div>` : ""}
</div>`;
}

export function cardWithHeader(title, body, actions = "") {
  return card(`${cardHeader(title, actions)}<div class="p-4">${body}</div>`);
}

export function dividedList(html) {
  return `<div class="divide-y-2 divide-black">${html}</div>`;
}

export function dataRow(left, right) {
  return `<div class="flex items-center justify-between gap-4 px-4 py-3">
  <div class="min-w-0">${left}</div>
  <div class="shrink-0 text-right">${right}</div>
</div>`;
}

export function emptyState(message, icon = "") {
  return `<div class="sk-empty border-2 border-dashed border-black px-6 py-12 text-center">
  ${icon ? `<div class="text-4xl mb-3">${escape(icon)}</div>` : ""}
  <p class="text-sm font-bold text-gray-600">${escape(message)}</p>
</div>`;
}

export function inlineEmptyState(message) {
  return `<p class="px-4 py-3 text-sm text-gray-500">${escape(message)}</p>`;
}

const FLASH_KINDS = {
  notice: "bg-yellow-400 text-black",
  alert: "bg-red-600 text-white",
  error: "bg-red-600 text-white",
  success: "bg-black text-yellow-400",
};

// A dismissable message carries a close button marked data-dismiss-flash; the
// page that shows it decides what a click on that button does.
export function flash(message, kind = "notice", { dismissable = false } = {}) {
  const colours = FLASH_KINDS[kind] ?? FLASH_KINDS.notice;
  const role = kind === "alert" || kind === "error" ? "alert" : "status";
  const close = dismissable
    ? `<button type="button" data-dismiss-flash aria-label="Dismiss" class="shrink-0 font-black leading-none">✕</button>`
    : "";
  return `<div class="sk-flash ${colours} flex items-start justify-between gap-4 border-2 border-black px-4 py-3 mb-4 text-sm font-bold" role="${role}"><span>${escape(message)}</span>${close}</div>`;
}

export function alertBanner(title, text, action = "") {
  return `<div class="sk-banner flex flex-wrap items-center justify-between gap-3 bg-yellow-400 border-2 border-black px-4 py-3 mb-6">
  <div>
    <p class="text-sm font-black uppercase">${escape(title)}</p>
    <p class="text-sm">${escape(text)}</p>
  </div>
  ${action ? `<div>${action}</div>` : ""}
</div>`;
}

const ALERT_COLOURS = {
  red: "bg-red-50 border-red-600 text-red-900",
  yellow: "bg-yellow-50 border-yellow-400 text-black",
  green: "bg-green-50 border-green-600 text-green-900",
  blue: "bg-blue-50 border-blue-600 text-blue-900",
  gray: "bg-gray-50 border-gray-400 text-gray-900",
  black: "bg-black border-black text-yellow-400",
};

export function alertBox(html, { color = "yellow", padding = "p-4" } = {}) {
  const colours = ALERT_COLOURS[color] ?? ALERT_COLOURS.yellow;
  return `<div class="sk-alert border-2 ${colours} ${escape(padding)} mb-6">${html}</div>`;
}

const BADGE_COLOURS = {
  yellow: "bg-yellow-400 text-black",
  black: "bg-black text-yellow-400",
  gray: "bg-gray-200 text-gray-800",
  green: "bg-green-600 text-white",
  red: "bg-red-600 text-white",
};

export function badge(text, color = "gray") {
  const colours = BADGE_COLOURS[color] ?? BADGE_COLOURS.gray;
  return `<span class="inline-block border border-black px-1.5 py-0.5 text-xs font-bold uppercase ${colours}">${escape(text)}</span>`;
}

export function badgeLink(text, href) {
  const path = escape(href);
  return `<a href="${path}" data-navigate="${path}" class="inline-block border border-black bg-yellow-400 px-1.5 py-0.5 text-xs font-bold uppercase text-black hover:bg-black hover:text-yellow-400">${escape(text)}</a>`;
}

// ---- Figures ------------------------------------------------------------

const GRID_COLUMNS = {
  false: [
    "",
    "grid-cols-1",
    "grid-cols-2",
    "grid-cols-3",
    "grid-cols-4",
    "grid-cols-5",
    "grid-cols-6",
  ],
  sm: [
    "",
    "sm:grid-cols-1",
    "sm:grid-cols-2",
    "sm:grid-cols-3",
    "sm:grid-cols-4",
    "sm:grid-cols-5",
    "sm:grid-cols-6",
  ],
  md: [
    "",
    "md:grid-cols-1",
    "md:grid-cols-2",
    "md:grid-cols-3",
    "md:grid-cols-4",
    "md:grid-cols-5",
    "md:grid-cols-6",
  ],
};

export function statGrid(
  items,
  { responsive = "md", cols, mb = "mb-6", gap = "gap-0", padding = "p-4" } = {},
) {
  const count = Math.min(6, Math.max(1, cols ?? items.length));
  const columns =
    responsive === "sm" || responsive === "md"
      ? `grid-cols-1 ${GRID_COLUMNS[responsive][count]}`
      : GRID_COLUMNS.false[count];
  const tiles = items
    .map(
      ({ html, bg }) =>
        `<div class="sk-stat border-2 border-black -m-px ${escape(bg ?? "bg-white")} ${escape(padding)}">${html}</div>`,
    )
    .join("");
  return `<div class="grid ${columns} ${escape(gap)} ${escape(mb)}">${tiles}</div>`;
}

export function statLabel(text, cls = "text-gray-600") {
  return `<p class="text-xs font-bold uppercase tracking-widest ${escape(cls)}">${escape(text)}</p>`;
}

export function statValue(text, cls = "text-black") {
  return `<p class="mt-1 text-2xl font-black ${escape(cls)}">${escape(text)}</p>`;
}

export function progressBar(percent, cls = "bg-black", { height = "h-1.5" } = {}) {
  const n = Number(percent);
  const width = Math.min(100, Math.max(0, Number.isFinite(n) ? n : 0));
  return `<div class="sk-progress w-full ${escape(height)} bg-gray-200 border border-black overflow-hidden" role="progressbar" aria-valuenow="${width}" aria-valuemin="0" aria-valuemax="100">
  <div class="h-full ${escape(cls)}" style="width:${width}%"></div>
</div>`;
}

// ---- Controls -----------------------------------------------------------

export function iconBtn(label, attrs = "", { hoverColor = "hover:text-black" } = {}) {
  return `<button type="button" ${attrs} class="px-1 text-gray-400 font-bold ${escape(hoverColor)}">${escape(label)}</button>`;
}

const NAV_LINK = "border-2 border-black bg-white px-2 py-1 font-black hover:bg-yellow-400";

export function monthNav(prev, options, next) {
  const opts = options
    .map(
      ([label, value, selected]) =>
        `<option value="${escape(value)}"${selected ? " selected" : ""}>${escape(label)}</option>`,
    )
    .join("");
  return `<div class="sk-month-nav flex items-center gap-1">
  <a href="${escape(prev)}" data-navigate="${escape(prev)}" class="${NAV_LINK}" aria-label="Previous month">‹</a>
  <select id="budget-month-select" class="border-2 border-black bg-white px-2 py-1 font-mono text-sm font-bold">${opts}</select>
  <a href="${escape(next)}" data-navigate="${escape(next)}" class="${NAV_LINK}" aria-label="Next month">›</a>
</div>`;
}

export function scrollSentinel() {
  return `<div id="scroll-sentinel" class="h-8" aria-hidden="true"></div>`;
}

export function tableHeader(text) {
  return `<th class="px-4 py-2 text-left text-xs font-black uppercase tracking-widest">${escape(text)}</th>`;
}

export function dataTable(head, rows, cards, { bodyAttrs = "", mobileAttrs = "" } = {}) {
  return `<div class="hidden md:block overflow-x-auto">
  <table class="sk-table w-full border-collapse text-sm">
    <thead class="bg-black text-yellow-400"><tr>${head}</tr></thead>
    <tbody ${bodyAttrs} class="divide-y divide-gray-300">${rows}</tbody>
  </table>
</div>
<div ${mobileAttrs} class="md:hidden divide-y-2 divide-black">${cards}</div>`;
}

// ---- Forms --------------------------------------------------------------

const CONTROL =
  "sk-control block w-full border-2 border-black bg-white px-3 py-2 font-mono text-sm focus:outline-none focus:ring-4 focus:ring-yellow-400";

export function formField(label, control) {
  return `<label class="block mb-4">
  <span class="block mb-1 text-xs font-black uppercase tracking-widest">${escape(label)}</span>
  ${control}
</label>`;
}

export function formInput(attrs = "", cls = "") {
  return `<input ${attrs} class="${CONTROL} ${escape(cls)}">`;
}

// A textarea has no value attribute: a value among attrs becomes its content
// (already attribute-escaped, which is valid element text as well). Only an
// attribute named exactly "value" counts, not data-…-value ones.
const VALUE_ATTR = /(^|\s)value\s*=\s*(?:"([^"]*)"|'([^']*)')/;

export function formTextarea(attrs = "") {
  let content = "";
  const rest = String(attrs).replace(VALUE_ATTR, (_, space, dq, sq) => {
    content = dq ?? sq ?? "";
    return space;
  });
  return `<textarea ${rest} rows="3" class="${CONTROL}">${content}</textarea>`;
}

export function currencyInput(attrs = "") {
  return `<div class="flex items-stretch">
  <span class="flex items-center border-2 border-r-0 border-black bg-yellow-400 px-3 font-black">$</span>
  <input type="text" inputmode="decimal" ${attrs} class="${CONTROL}">
</div>`;
}

export function formSelect(options, attrs = "", cls = "") {
  return `<select ${attrs} class="${CONTROL} ${escape(cls)}">${options}</select>`;
}

export function formCard(html, { maxWidth = "max-w-lg" } = {}) {
  return `<div class="sk-form-card ${escape(maxWidth)} bg-white border-2 border-black p-6">${html}</div>`;
}

export const BUTTON_PRIMARY =
  "sk-btn border-2 border-black bg-yellow-400 px-4 py-2 text-sm font-black uppercase text-black hover:bg-black hover:text-yellow-400 disabled:opacity-50";
export const BUTTON_SECONDARY =
  "sk-btn border-2 border-black bg-white px-4 py-2 text-sm font-black uppercase text-black hover:bg-yellow-400";
export const BUTTON_DANGER =
  "sk-btn border-2 border-red-600 bg-white px-4 py-2 text-sm font-black uppercase text-red-600 hover:bg-red-600 hover:text-white";

export function formActions(label, { cancelHref, deleteLabel, deleteAttrs = "" } = {}) {
  const cancel = cancelHref
    ? `<a href="${escape(cancelHref)}" data-navigate="${escape(cancelHref)}" class="${BUTTON_SECONDARY}">Cancel</a>`
    : "";
  const del = deleteLabel
    ? `<button type="button" ${deleteAttrs} class="${BUTTON_DANGER} ml-auto">${escape(deleteLabel)}</button>`
    : "";
  return `<div class="flex flex-wrap items-center gap-2 mt-6">
  <button type="submit" class="${BUTTON_PRIMARY}">${escape(label)}</button>
  ${cancel}
  ${del}
</div>`;
}

// ---- Dialogs ------------------------------------------------------------

const MODAL_WIDTHS = { md: "max-w-md", lg: "max-w-lg", "2xl": "max-w-2xl" };

// The first element is the backdrop; a click on it or on any element with
// data-close-modal closes the dialog (the router's renderModal wires both).
export function modal(
  title,
  body,
  { size = "md", subtitle = "", scrollable = false, error = "", attrs = "" } = {},
) {
  const width = MODAL_WIDTHS[size] ?? MODAL_WIDTHS.md;
  const scroll = scrollable ? "max-h-[70vh] overflow-y-auto" : "";
  return `<div class="sk-backdrop fixed inset-0 z-50 flex items-start justify-center bg-black/60 p-4 pt-16 sm:pt-24">
  <div ${attrs} role="dialog" aria-modal="true" class="sk-dialog w-full ${width} bg-white border-4 border-black font-mono">
    <div class="flex items-start justify-between gap-4 bg-black px-4 py-3">
      <div>
        <h2 class="text-base font-black uppercase tracking-widest text-yellow-400">${escape(title)}</h2>
        ${subtitle ? `<p class="mt-1 text-xs text-gray-300">${escape(subtitle)}</p>` : ""}
      </div>
      <button type="button" data-close-modal aria-label="Close" class="text-xl font-black leading-none text-white hover:text-yellow-400">✕</button>
    </div>
    ${error ? `<div class="border-b-2 border-red-600 bg-red-50 px-4 py-2 text-sm font-bold text-red-700" role="alert">${escape(error)}</div>` : ""}
    <div class="p-4 ${scroll}">${body}</div>
  </div>
</div>`;
}
