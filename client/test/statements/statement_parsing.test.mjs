import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { decodeStatementBytes } from "../../public/js/statements/text_decoding.js";
import { parseAmount } from "../../public/js/statements/amounts.js";
import { parseDate, detectDateFormat } from "../../public/js/statements/dates.js";
import {
  readCsvTable,
  guessCsvMapping,
  applyCsvMapping,
} from "../../public/js/statements/csv_statement.js";
import { parseQif } from "../../public/js/statements/qif_statement.js";
import { ofxRows } from "../../public/js/statements/ofx_rows.js";
import { readStatement } from "../../public/js/statements/statement_file.js";

const bytes = (text) => new TextEncoder().encode(text);

describe("amounts and dates", () => {
  test("amounts read in the ways statements write them", () => {
    const cases = [
      ["1,234.56", 1234.56],
      ["-12.50", -12.5],
      ["(12.50)", -12.5],
      ["12.50-", -12.5],
      ["$1,000", 1000],
      ["€ -3,20", -3.2],
      ["1.234,56", 1234.56],
      ["12,50", 12.5],
      ["1 234,56", 1234.56],
      ["0.1", 0.1],
      ["", null],
      ["abc", null],
      ["12.3.4,5x", null],
      ["=cmd|' /C calc'!A0", null],
      ["2024-01-02", null],
    ];
    for (const [text, expected] of cases) assert.equal(parseAmount(text), expected, text);
  });

  test("dates read in each format, and a format is found from a column", () => {
    const cases = [
      ["2024-01-31", "ymd", "2024-01-31"],
      ["2024/1/5", "ymd", "2024-01-05"],
      ["20240131", "ymd", "2024-01-31"],
      ["2024-01-31T23:10:00Z", "ymd", "2024-01-31"],
      ["01/31/2024", "mdy", "2024-01-31"],
      ["1/5/24", "mdy", "2024-01-05"],
      ["31/01/2024", "dmy", "2024-01-31"],
      ["31.01.2024", "dmy", "2024-01-31"],
      ["02/30/2024", "mdy", null],
      ["2023-02-29", "ymd", null],
      ["31/01/2024", "mdy", null],
      ["yesterday", "ymd", null],
    ];
    for (const [text, format, expected] of cases) {
      assert.equal(parseDate(text, format), expected, `${text} as ${format}`);
    }
    assert.equal(detectDateFormat(["01/02/2024", "13/02/2024", "28/02/2024"]), "dmy");
    assert.equal(detectDateFormat(["01/02/2024", "02/13/2024"]), "mdy");
    assert.equal(detectDateFormat(["nothing"]), null);
  });

  test("text is UTF-8 when it can be, with or without a mark, else Windows-1252", () => {
    assert.deepEqual(decodeStatementBytes(bytes("Café")), { text: "Café", encoding: "UTF-8" });
    assert.deepEqual(decodeStatementBytes(new Uint8Array([0xef, 0xbb, 0xbf, ...bytes("Café")])), {
      text: "Café",
      encoding: "UTF-8 with BOM",
    });
    assert.deepEqual(decodeStatementBytes(new Uint8Array([0x43, 0x61, 0x66, 0xe9, 0x80])), {
      text: "Café€",
      encoding: "Windows-1252",
    });
  });
});

describe("CSV statements", () => {
  test("a bank export is read with its header, signs, payee and memo", () => {
    const text =
      "\ufeffDate,Description,Amount,Memo\r\n" +
      '2024-03-01,"ACME, INC. PAYROLL",1500.00,March\r\n' +
      "2024-03-02,CORNER GROCERY,-42.17,\r\n" +
      "2024-03-02,=cmd|' /C calc'!A0,-1.00,\r\n" +
      "\r\n";
    const table = readCsvTable(text.replace(/^\ufeff/, ""));
    assert.equal(table.delimiter, ",");
    const mapping = guessCsvMapping(table);
    assert.deepEqual(
      { ...mapping },
      {
        hasHeader: true,
        dateFormat: "ymd",
        outflow: "negative",
        layout: "one",
        date: 0,
        description: 1,
        amount: 2,
        memo: 3,
        debit: null,
        credit: null,
        payee: null,
      },
    );
    const { rows, problems } = applyCsvMapping(table, mapping);
    assert.deepEqual(problems, []);
    assert.deepEqual(
      rows.map((r) => [r.line, r.date, r.amount, r.name, r.memo]),
      [
        [2, "2024-03-01", -1500, "ACME, INC. PAYROLL", "March"],
        [3, "2024-03-02", 42.17, "CORNER GROCERY", ""],
        // A cell that looks like a formula stays the text it is.
        [4, "2024-03-02", 1, "=cmd|' /C calc'!A0", ""],
      ],
    );
    const flipped = applyCsvMapping(table, { ...mapping, outflow: "positive" });
    assert.deepEqual(
      flipped.rows.map((r) => r.amount),
      [1500, -42.17, -1],
    );
  });

  test("semicolons, day-first dates, decimal commas and debit/credit columns", () => {
    const table = readCsvTable(
      "Buchungstag;Text;Debit;Credit;Payee\n" +
        "31.01.2024;Miete;850,00;;Landlord GmbH\n" +
        "01.02.2024;Gehalt;;2.500,00;\n" +
        "02.02.2024;Kaffee;3,20;;\n",
    );
    assert.equal(table.delimiter, ";");
    const mapping = guessCsvMapping(table);
    assert.equal(mapping.layout, "split");
    assert.equal(mapping.dateFormat, "dmy");
    const { rows } = applyCsvMapping(table, mapping);
    assert.deepEqual(
      rows.map((r) => [r.date, r.amount, r.name, r.merchant_name]),
      [
        ["2024-01-31", 850, "Miete", "Landlord GmbH"],
        ["2024-02-01", -2500, "Gehalt", null],
        ["2024-02-02", 3.2, "Kaffee", null],
      ],
    );
  });

  test("each unreadable line is reported with its reason, and nothing else is lost", () => {
    const table = readCsvTable(
      "Date\tName\tAmount\n2024-02-30\tBad day\t-1\n2024-03-01\tGood\t-2\n2024-03-02\tBad amount\tten\n2024-03-03\tNo amount\t\n",
    );
    assert.equal(table.delimiter, "\t");
    const { rows, problems } = applyCsvMapping(table, guessCsvMapping(table));
    assert.deepEqual(
      rows.map((r) => r.name),
      ["Good"],
    );
    assert.deepEqual(problems, [
      { line: 2, reason: 'unreadable date "2024-02-30"' },
      { line: 4, reason: 'unreadable amount "ten"' },
      { line: 5, reason: "no amount" },
    ]);
  });

  test("a mapping without a needed column is refused with what to choose", () => {
    const table = readCsvTable("a,b\n2024-01-01,x\n");
    const mapping = { ...guessCsvMapping(table), amount: null };
    assert.throws(() => applyCsvMapping(table, mapping), /choose the column that holds the amount/);
    assert.throws(
      () => readCsvTable("just one column\nand another line\n"),
      /fewer than two columns/,
    );
  });
});

describe("QIF statements", () => {
  test("records become rows with the program's sign and the day order of the file", () => {
    const { rows, problems, dateFormat } = parseQif(
      [
        "!Type:Bank",
        "D01/31'24",
        "T-42.17",
        "PCORNER GROCERY",
        "MWeekly shop",
        "^",
        "D2/1'24",
        "U1,500.00",
        "T1,500.00",
        "PACME PAYROLL",
        "^",
        "D02/13/2024",
        "T-80.00",
        "N1042",
        "^",
        "D02/31/2024",
        "T-1.00",
        "PNO SUCH DAY",
        "^",
        "D02/14/2024",
        "Tlots",
        "^",
      ].join("\r\n"),
    );
    assert.equal(dateFormat, "mdy");
    assert.deepEqual(
      rows.map((r) => [r.line, r.date, r.amount, r.name]),
      [
        [2, "2024-01-31", 42.17, "CORNER GROCERY"],
        [7, "2024-02-01", -1500, "ACME PAYROLL"],
        [12, "2024-02-13", 80, "Check 1042"],
      ],
    );
    assert.deepEqual(problems, [
      { line: 16, reason: 'unreadable date "02/31/2024"' },
      { line: 20, reason: 'unreadable amount "lots"' },
    ]);
  });

  test("a file of several accounts keeps each record under its account", () => {
    const { accounts, rows } = parseQif(
      [
        "!Option:AutoSwitch",
        "!Account",
        "NEveryday",
        "TBank",
        "^",
        "!Account",
        "NHoliday Card",
        "TCCard",
        "^",
        "!Clear:AutoSwitch",
        "!Account",
        "NEveryday",
        "^",
        "!Type:Bank",
        "D2024-03-01",
        "T-5",
        "PA",
        "^",
        "!Account",
        "NHoliday Card",
        "^",
        "!Type:CCard",
        "D2024-03-02",
        "T-7",
        "PB",
        "^",
      ].join("\n"),
    );
    assert.deepEqual(
      accounts.map((a) => a.key),
      ["Everyday", "Holiday Card"],
    );
    assert.deepEqual(
      rows.map((r) => [r.sourceKey, r.name, r.amount]),
      [
        ["Everyday", "A", 5],
        ["Holiday Card", "B", 7],
      ],
    );
  });

  test("text that is not QIF is refused", () => {
    assert.throws(() => parseQif("Date,Amount\n"), /not a QIF file/);
    assert.throws(() => parseQif("!Type:Bank\n"), /holds no transactions/);
  });
});

describe("OFX rows and the choice of reader", () => {
  test("OFX amounts turn to the program's sign; a row without a name takes its memo, else its type", () => {
    const { accounts, rows, problems } = ofxRows({
      accounts: [
        {
          key: "021000021 000123456789",
          account_number: "000123456789",
          type: "checking",
          ledger_balance: 10,
        },
      ],
      transactions: [
        {
          account_key: "k",
          fitid: "1",
          date: "2024-01-31",
          amount: -42.17,
          name: "SHOP",
          memo: "m",
          type: "DEBIT",
        },
        {
          account_key: "k",
          fitid: "2",
          date: "2024-01-15",
          amount: 1500,
          name: "",
          memo: "Salary",
          type: "CREDIT",
        },
        {
          account_key: "k",
          fitid: "3",
          date: "2024-01-02",
          amount: -80,
          name: "",
          memo: "",
          type: "CHECK",
          check_number: "1042",
        },
        { account_key: "k", fitid: "4", date: "", amount: 1, name: "x", memo: "", type: "DEBIT" },
      ],
    });
    assert.equal(accounts[0].name, "…6789");
    assert.deepEqual(
      rows.map((r) => [r.amount, r.name, r.fitid]),
      [
        [42.17, "SHOP", "1"],
        [-1500, "Salary", "2"],
        [80, "Check 1042", "3"],
      ],
    );
    assert.deepEqual(problems, [{ line: 4, reason: "the transaction has no readable date" }]);
  });

  test("the reader follows the content first, then the file name", async () => {
    const parseOfx = async () => ({ accounts: [], transactions: [] });
    const read = (name, text) => readStatement({ name, bytes: bytes(text) }, { parseOfx });
    assert.equal((await read("x.csv", "OFXHEADER:100\n<OFX>")).format, "ofx");
    assert.equal((await read("x.txt", "!Type:Bank\nD2024-01-01\nT1\n^\n")).format, "qif");
    assert.equal((await read("x.txt", "a,b\n2024-01-01,1\n")).format, "csv");
    await assert.rejects(read("x.csv", ""), /the file is empty/);
    await assert.rejects(
      readStatement(
        { name: "x.png", bytes: new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 0, 1, 2]) },
        { parseOfx },
      ),
      /not a statement Quenfold can read/,
    );
  });
});
