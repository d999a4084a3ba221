// Reading money amounts as statements write them: "1,234.56", "-12.50",
// "(12.50)" for a negative, "12.50-", "$12.50", "1.234,56" and "12,50".
// Returns a number, or null when the text is no amount.

export function parseAmount(raw) {
  let text = String(raw ?? "").trim();
  if (!text) return null;
  let negative = false;
  if (/^\(.*\)$/.test(text)) {
    negative = true;
    text = text.slice(1, -1).trim();
  }
  if (text.endsWith("-")) {
    negative = !negative;
    text = text.slice(0, -1).trim();
  }
  if (/^[-−]/.test(text)) {
    negative = !negative;
    text = text.slice(1).trim();
  } else if (text.startsWith("+")) {
    text = text.slice(1).trim();
  }
  // Currency signs and codes before or after the number.
  text = text.replace(/^(?:[A-Z]{3}|[$€£¥])\s*/u, "").replace(/\s*(?:[A-Z]{3}|[$€£¥])$/u, "");
  if (/^[-−]/.test(text)) {
    negative = !negative;
    text = text.slice(1).trim();
  }
  text = text.replace(/[\s\u00a0']/g, "");
  if (!/^[0-9][0-9.,]*$|^[.,][0-9]+$/.test(text)) return null;

  const lastDot = text.lastIndexOf(".");
  const lastComma = text.lastIndexOf(",");
  let normal;
  if (lastDot >= 0 && lastComma >= 0) {
    // The later mark is the decimal one.
    normal =
      lastDot > lastComma ? text.replaceAll(",", "") : text.replaceAll(".", "").replace(",", ".");
  } else if (lastComma >= 0) {
    const decimals = text.length - lastComma - 1;
    const commas = text.split(",").length - 1;
    // "12,50" is a decimal comma; "1,234" and "1,234,567" group thousands.
    normal = commas === 1 && decimals !== 3 ? text.replace(",", ".") : text.replaceAll(",", "");
  } else {
    const dots = text.split(".").length - 1;
    normal = dots > 1 ? text.replaceAll(".", "") : text;
  }
  if (!/^\d*\.?\d+$|^\d+\.$/.test(normal)) return null;
  const value = Number(normal);
  if (!Number.isFinite(value)) return null;
  return Math.round((negative ? -value : value) * 100) / 100 || 0;
}
