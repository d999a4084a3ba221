// Statement files arrive as bytes in whatever encoding the bank chose. UTF-8
// (with or without a byte-order mark) is taken when the bytes are valid
// UTF-8; anything else is read as Windows-1252, the usual encoding of
// older bank exports.

const BOM = [0xef, 0xbb, 0xbf];

// Windows-1252 differs from Latin-1 only in 0x80–0x9F; the five bytes it
// leaves unused stay as their Latin-1 control characters.
const CP1252_HIGH =
  "\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f" +
  "\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178";

function decodeWindows1252(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192) {
    const chunk = bytes.subarray(i, i + 8192);
    text += Array.from(chunk, (b) =>
      b >= 0x80 && b <= 0x9f ? CP1252_HIGH[b - 0x80] : String.fromCharCode(b),
    ).join("");
  }
  return text;
}

// { text, encoding } with encoding "UTF-8", "UTF-8 with BOM" or "Windows-1252".
export function decodeStatementBytes(bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const hasBom = BOM.every((b, i) => view[i] === b);
  const body = hasBom ? view.subarray(3) : view;
  try {
    const text = new TextDecoder("utf-8", { fatal: true }).decode(body);
    return { text, encoding: hasBom ? "UTF-8 with BOM" : "UTF-8" };
  } catch {
    return { text: decodeWindows1252(body), encoding: "Windows-1252" };
  }
}

// True when the text holds characters no statement has: NUL bytes or many
// control characters, as in a picture or an archive.
export function looksBinary(text) {
  const sample = text.slice(0, 4096);
  if (sample.includes("\u0000")) return true;
  let controls = 0;
  for (const ch of sample) {
    const code = ch.charCodeAt(0);
    if (code < 32 && ch !== "\n" && ch !== "\r" && ch !== "\t") controls++;
  }
  return controls > sample.length / 20;
}
