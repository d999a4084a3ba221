// A bank statement in OFX 1.02 (SGML) for one checking account, as banks
// export it: CRLF line ends, `transactions` as ready <STMTTRN> lines.
export function ofxStatement({ accountId, balance, transactions }) {
  return [
    "OFXHEADER:100",
    "DATA:OFXSGML",
    "VERSION:102",
    "SECURITY:NONE",
    "ENCODING:USASCII",
    "CHARSET:1252",
    "COMPRESSION:NONE",
    "OLDFILEUID:NONE",
    "NEWFILEUID:NONE",
    "",
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240131",
    "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><TRNUID>1",
    "<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM>",
    `<BANKID>021000021<ACCTID>${accountId}<ACCTTYPE>CHECKING</BANKACCTFROM>`,
    "<BANKTRANLIST><DTSTART>20240101<DTEND>20240131",
    ...transactions,
    `</BANKTRANLIST><LEDGERBAL><BALAMT>${balance}<DTASOF>20240131</LEDGERBAL></STMTRS>`,
    "</STMTTRNRS></BANKMSGSRSV1></OFX>",
    "",
  ].join("\r\n");
}
