// Reads one statement file, whatever its format, into what the import page
// shows: { name, format, encoding, accounts, rows, problems } and, for CSV,
// the table and a first guess of its column mapping.
import { decodeStatementBytes, looksBinary } from "./text_decoding.js";
import { parseQif } from "./qif_statement.js";
import { ofxRows } from "./ofx_rows.js";
import { guessCsvMapping, readCsvTable } from "./csv_statement.js";

export const MAX_STATEMENT_BYTES = 25 * 1024 * 1024;

function extension(name) {
  const m = /\.([A-Za-z0-9]+)$/.exec(name ?? "");
  return m ? m[1].toLowerCase() : "";
}

export function formatOf(name, text) {
  const head = text.slice(0, 65536).toLowerCase();
  if (head.includes("ofxheader") || head.includes("<ofx>") || head.includes("<ofx ")) return "ofx";
  if (/^\s*!(type|account|option)/i.test(text)) return "qif";
  const ext = extension(name);
  if (ext === "ofx" || ext === "qfx") return "ofx";
  if (ext === "qif") return "qif";
  return "csv";
}

// `parseOfx(source)` is the host's reader; `source` is { file } or { bytes }.
export async function readStatement({ name, bytes, pickedId = null }, { parseOfx }) {
  if (!bytes.length) throw new Error("the file is empty");
  if (bytes.length > MAX_STATEMENT_BYTES) {
    throw new Error(
      "the file is larger than 25 MB; a statement is much smaller, so this is probably not one",
    );
  }
  const { text, encoding } = decodeStatementBytes(bytes);
  if (looksBinary(text)) {
    throw new Error("this is not a statement Quenfold can read (OFX, QFX, QIF or CSV)");
  }
  const format = formatOf(name, text);
  if (format === "ofx") {
    const statement = await parseOfx(pickedId !== null ? { file: pickedId } : { bytes });
    return {
      name,
      format: "ofx",
      label: extension(name) === "qfx" ? "QFX" : "OFX",
      encoding,
      ...ofxRows(statement),
    };
  }
  if (format === "qif") {
    return { name, format, label: "QIF", encoding, ...parseQif(text) };
  }
  const table = readCsvTable(text);
  return {
    name,
    format: "csv",
    label: "CSV",
    encoding,
    table,
    mapping: guessCsvMapping(table),
    accounts: [{ key: "", name: "" }],
    rows: [],
    problems: [],
  };
}
