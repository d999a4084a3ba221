// Cost confirmations drawn over whatever page is showing: what a paid proxy
// call will charge, and how much a card top-up will take. Each dialog answers
// true or false once and is gone from the page before the answer arrives.
//
//   if (!(await confirmCapability(client, "sync_transactions"))) return;
//   if (!(await confirmTopUp(1999))) return;
//
// Keyboard: focus starts on the confirming button, Escape answers false,
// Enter answers for the focused button, Tab cycles inside the dialog, and
// focus goes back to where it was once the dialog is gone.
//
// This file is also served under /assets/, so it imports nothing.

export const CAPABILITY_LABELS = {
  sync_transactions: "Sync Transactions",
  get_accounts: "Fetch Accounts",
  link_session: "Open Bank Link",
  exchange_token: "Connect Bank",
  verify_income: "Verify Income",
  initiate_transfer: "Initiate Transfer",
  send_email: "Send Email",
};

export function capabilityLabel(capability) {
  const name = String(capability ?? "");
  if (Object.hasOwn(CAPABILITY_LABELS, name)) return CAPABILITY_LABELS[name];
  return name.replaceAll("_", " ").replace(/(^|\s)(\S)/g, (_, space, c) => space + c.toUpperCase());
}

// Cents (possibly fractional) as dollars: four decimals below ten cents so a
// fraction of a cent stays visible, two otherwise; exactly 0 is "$0.00".
export function formatCents(cents) {
  const n = Number(cents);
  if (cents === null || cents === undefined || cents === "" || !Number.isFinite(n)) return "—";
  if (n === 0) return "$0.00";
  return "$" + (n / 100).toFixed(n < 10 ? 4 : 2);
}

// Whole cents as a charge: always two decimals.
function formatCharge(cents) {
  return "$" + (Number(cents) / 100).toFixed(2);
}

// Asks the proxy what the call costs; a free call needs no question. The
// quote's failure reaches the caller unchanged and nothing is drawn.
export async function confirmCapability(client, capability) {
  const quote = await client.quote(capability);
  if (quote?.total_charged_cents === 0) return true;
  return ask({
    header: "Confirm Action",
    title: capabilityLabel(capability),
    body: (card) => card.append(costTable(quote)),
    confirmLabel: "Confirm",
  });
}

export function confirmTopUp(cents) {
  const amount = formatCharge(cents);
  return ask({
    header: "Confirm Top-Up",
    title: `Add ${amount} to your balance?`,
    body: (card) =>
      card.append(
        element(
          "p",
          "px-4 pb-2 text-xs text-gray-600",
          `Your card will be charged ${amount}. Credits are non-refundable once used.`,
        ),
      ),
    confirmLabel: `Pay ${amount}`,
  });
}

// ---- Drawing ------------------------------------------------------------

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function costTable(quote) {
  const wrapper = element("div", "px-4 pb-2");
  const table = element("table", "w-full text-sm");
  const body = element("tbody");
  const row = (label, cents, className = "") => {
    const tr = element("tr", className);
    tr.append(element("td", "py-1", label), element("td", "py-1 text-right", formatCents(cents)));
    body.append(tr);
  };
  row("Provider cost", quote?.raw_cost_cents);
  row("Service fee", quote?.markup_cents);
  const rule = element("tr");
  const ruleCell = element("td", "pt-1");
  ruleCell.colSpan = 2;
  ruleCell.append(element("hr", "border-t-2 border-black"));
  rule.append(ruleCell);
  body.append(rule);
  row("Total", quote?.total_charged_cents, "text-base font-black");
  table.append(body);
  wrapper.append(table);
  return wrapper;
}

const BUTTON = "flex-1 border-2 border-black px-4 py-2 text-sm font-black uppercase";

function ask({ header, title, body, confirmLabel }) {
  return new Promise((resolve) => {
    const returnFocus = document.activeElement;

    const layer = element(
      "div",
      "fixed inset-0 z-[2147483647] flex items-center justify-center bg-black/50 p-4",
    );
    layer.dataset.capabilityConfirm = "";

    const card = element("div", "w-full max-w-[380px] border-4 border-black bg-white font-mono");
    card.setAttribute("role", "dialog");
    card.setAttribute("aria-modal", "true");
    card.tabIndex = -1;
    const heading = element(
      "h2",
      "px-4 pt-4 pb-3 text-lg font-black uppercase leading-tight",
      title,
    );
    heading.id = `capability-confirm-title-${Math.random().toString(36).slice(2)}`;
    card.setAttribute("aria-labelledby", heading.id);
    card.append(
      element(
        "div",
        "bg-black px-4 py-2 text-xs font-black uppercase tracking-widest text-yellow-400",
        header,
      ),
      heading,
    );
    body(card);

    const cancel = element("button", `${BUTTON} bg-white text-black`, "Cancel");
    const confirm = element("button", `${BUTTON} bg-yellow-400 text-black`, confirmLabel);
    cancel.type = confirm.type = "button";
    cancel.dataset.answer = "cancel";
    confirm.dataset.answer = "confirm";
    const buttons = element("div", "flex gap-2 p-4");
    buttons.append(cancel, confirm);
    card.append(buttons);
    layer.append(card);

    let answered = false;
    const answer = (value) => {
      if (answered) return;
      answered = true;
      layer.remove();
      if (returnFocus?.isConnected && typeof returnFocus.focus === "function") {
        returnFocus.focus();
      }
      resolve(value);
    };

    layer.addEventListener("click", (event) => {
      event.stopPropagation();
      if (event.target === layer) answer(false);
      else if (cancel.contains(event.target)) answer(false);
      else if (confirm.contains(event.target)) answer(true);
    });
    layer.addEventListener("keydown", (event) => {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        answer(false);
      } else if (event.key === "Enter") {
        event.preventDefault();
        event.stopPropagation();
        if (document.activeElement === confirm) answer(true);
        else if (document.activeElement === cancel) answer(false);
      } else if (event.key === "Tab") {
        event.preventDefault();
        event.stopPropagation();
        const order = [cancel, confirm];
        const at = order.indexOf(document.activeElement);
        const step = event.shiftKey ? -1 : 1;
        const next = at < 0 ? confirm : order[(at + step + order.length) % order.length];
        next.focus();
      }
    });

    document.body.append(layer);
    confirm.focus();
  });
}
