// Texts and numbers of the billing page that depend on nothing but their input.

export const ENTER_AN_AMOUNT = "Enter an amount";
export const BETA_TEXT = "Top-ups are not available yet — contact us for beta access.";

// Dollars typed in the amount field as whole cents, or null when the text
// gives no positive amount (empty, zero, negative, not a number, or too
// large to count in cents exactly).
export function amountToCents(text) {
  const dollars = String(text ?? "").trim() === "" ? NaN : Number(text);
  const cents = Math.round(dollars * 100);
  return Number.isSafeInteger(cents) && cents > 0 ? cents : null;
}

// "Visa ••••4242  3/2030": the month and year as the proxy sent them.
export function cardLabel(card) {
  const brand = String(card.brand ?? "");
  const name = brand.charAt(0).toUpperCase() + brand.slice(1);
  return `${name} ••••${card.last4 ?? ""}  ${card.exp_month ?? ""}/${card.exp_year ?? ""}`;
}

// What the status line says when a top-up fails. `charged` tells that the
// card payment went through and only its credit is missing.
export function paymentErrorText(error, { charged = false } = {}) {
  const message = error?.message || String(error);
  if (error?.code === "beta_mode" || message.includes("beta")) return BETA_TEXT;
  if (charged) {
    return `Your card was charged but the credit has not gone through yet: ${message} Press Refresh to try again.`;
  }
  return `Payment failed: ${message}`;
}
