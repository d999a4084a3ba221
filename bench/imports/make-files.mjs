// Writes DIR/big.ofx and DIR/big.csv with N transactions each, and
// DIR/inserts.sql: the same rows as one transaction of plain inserts.
//   node bench/imports/make-files.mjs DIR N
import { writeFileSync } from "node:fs";
import { join } from "node:path";

const [dir, countText] = process.argv.slice(2);
const count = Number(countText);
const NAMES = ["CORNER GROCERY", "ACME PAYROLL", "CITY CINEMA", "BLUE BOTTLE COFFEE", "FUEL STOP"];

const rows = Array.from({ length: count }, (_, i) => {
  const day = new Date(Date.UTC(2020, 0, 1) + Math.floor(i / 8) * 86400000);
  const date = day.toISOString().slice(0, 10);
  const cents = ((i * 7919) % 20000) + 1;
  const amount = (i % 9 === 0 ? cents : -cents) / 100;
  return { i, date, amount, name: `${NAMES[i % NAMES.length]} #${i % 97}` };
});

const ofx = [
  "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252",
  "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n",
  "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240101",
  "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0",
  "<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>021000021<ACCTID>99887766",
  "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><DTSTART>20200101<DTEND>20240101",
  ...rows.map(
    (r) =>
      `<STMTTRN><TRNTYPE>${r.amount < 0 ? "DEBIT" : "CREDIT"}<DTPOSTED>${r.date.replaceAll("-", "")}` +
      `<TRNAMT>${r.amount.toFixed(2)}<FITID>T${r.i}<NAME>${r.name}</STMTTRN>`,
  ),
  "</BANKTRANLIST><LEDGERBAL><BALAMT>1000.00<DTASOF>20240101</LEDGERBAL></STMTRS></STMTTRNRS>",
  "</BANKMSGSRSV1></OFX>",
].join("\n");
writeFileSync(join(dir, "big.ofx"), ofx);

writeFileSync(
  join(dir, "big.csv"),
  [
    "Date,Description,Amount",
    ...rows.map((r) => `${r.date},${r.name},${r.amount.toFixed(2)}`),
  ].join("\n"),
);

const quote = (text) => `'${text.replaceAll("'", "''")}'`;
writeFileSync(
  join(dir, "inserts.sql"),
  [
    "BEGIN;",
    ...rows.map(
      (r) =>
        `INSERT INTO transactions (account_id, plaid_transaction_id, name, amount, date, pending, is_income, untracked, created_at, updated_at) VALUES (1, ${quote(`file:x:T${r.i}`)}, ${quote(r.name)}, ${-r.amount}, ${quote(r.date)}, 0, 0, 0, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z');`,
    ),
    "COMMIT;",
    "",
  ].join("\n"),
);
