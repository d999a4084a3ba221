/*
 * Tests reading an OFX or QFX bank download into an OfxStatement: a list of accounts, each with a
 * key, and one flat list of transactions that point back to their account by that key. Four
 * fixtures cover SGML 1.x with unclosed leaf tags and CRLF line ends, XML 2.x, a QFX card file and
 * a two-account file. A generated statement checks long lists, and a table of bad inputs checks
 * the refusal messages. The fixture writes each text to a file in a temporary directory and calls
 * read_ofx_statement on it. Later tests cover the bytes entry point, which passes through a
 * scratch directory, and the JSON made by ofx_statement_json.
 */
#include "ofx_statement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace quenfold {
namespace {

// An OFX 1.x file as banks send it: SGML header, leaf elements left unclosed,
// Windows line ends, a time zone on every date.
constexpr const char* kSgmlChecking =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
    "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
    "<OFX>\r\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
    "<DTSERVER>20240205120000[-5:EST]<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\r\n"
    "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
    "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>021000021<ACCTID>000123456789"
    "<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
    "<BANKTRANLIST><DTSTART>20240101<DTEND>20240131\r\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240131230000.000[-5:EST]<TRNAMT>-42.17"
    "<FITID>2024013101<NAME>CORNER GROCERY #12<MEMO>POS PURCHASE</STMTTRN>\r\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240115<TRNAMT>1500.00<FITID>2024011501"
    "<NAME>ACME PAYROLL</STMTTRN>\r\n"
    "<STMTTRN><TRNTYPE>CHECK<DTPOSTED>20240102<TRNAMT>-80<FITID>2024010201"
    "<CHECKNUM>1042<MEMO>Rent share</STMTTRN>\r\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>2310.55<DTASOF>20240131</LEDGERBAL>"
    "<AVAILBAL><BALAMT>2300.00<DTASOF>20240131</AVAILBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1>"
    "\r\n</OFX>\r\n";

// OFX 2.x: an XML document with every element closed.
constexpr const char* kXmlSavings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
    "NEWFILEUID=\"NONE\"?>\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
    "<DTSERVER>20240301</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>\n"
    "<BANKMSGSRSV1><STMTTRNRS><TRNUID>7</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY>"
    "</STATUS><STMTRS><CURDEF>EUR</CURDEF><BANKACCTFROM><BANKID>30004</BANKID>"
    "<ACCTID>98765</ACCTID><ACCTTYPE>SAVINGS</ACCTTYPE></BANKACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20240201</DTSTART><DTEND>20240229</DTEND>\n"
    "<STMTTRN><TRNTYPE>INT</TRNTYPE><DTPOSTED>20240229000000[+1:CET]</DTPOSTED>"
    "<TRNAMT>3.21</TRNAMT><FITID>int-0229</FITID><NAME>Interest &amp; bonus</NAME>"
    "</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>FEE</TRNTYPE><DTPOSTED>20240210</DTPOSTED><TRNAMT>-1.50</TRNAMT>"
    "<FITID>fee-0210</FITID></STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>1000.71</BALAMT><DTASOF>20240229</DTASOF></LEDGERBAL>"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";

// A card statement as a QFX download: Intuit's own elements in the sign-on
// block, a name that holds markup.
constexpr const char* kQfxCard =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240310"
    "<LANGUAGE>ENG<FI><ORG>B1<FID>10898</FI><INTU.BID>10898<INTU.USERID>someone"
    "</SONRS></SIGNONMSGSRSV1>\n"
    "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
    "<CCSTMTRS><CURDEF>USD<CCACCTFROM><ACCTID>4111111111111111</CCACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20240201<DTEND>20240229\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240203<TRNAMT>-19.99<FITID>320240203A"
    "<NAME>&lt;b&gt;STREAMING&lt;/b&gt; CO</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240220<TRNAMT>19.99<FITID>320240220B"
    "<NAME>REFUND STREAMING CO</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>-250.00<DTASOF>20240229</LEDGERBAL></CCSTMTRS>"
    "</CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n";

// One download holding two accounts of the same bank.
constexpr const char* kTwoAccounts =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240401"
    "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1>\n"
    "<STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD"
    "<BANKACCTFROM><BANKID>111000025<ACCTID>1111<ACCTTYPE>CHECKING</BANKACCTFROM>"
    "<BANKTRANLIST><DTSTART>20240301<DTEND>20240331"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240305<TRNAMT>-10.00<FITID>A1<NAME>ONE</STMTTRN>"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>90<DTASOF>20240331</LEDGERBAL></STMTRS></STMTTRNRS>\n"
    "<STMTTRNRS><TRNUID>2<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD"
    "<BANKACCTFROM><BANKID>111000025<ACCTID>2222<ACCTTYPE>SAVINGS</BANKACCTFROM>"
    "<BANKTRANLIST><DTSTART>20240301<DTEND>20240331"
    "<STMTTRN><TRNTYPE>XFER<DTPOSTED>20240306<TRNAMT>10.00<FITID>A1<NAME>FROM CHECKING"
    "</STMTTRN>"
    "<STMTTRN><TRNTYPE>INT<DTPOSTED>20240331<TRNAMT>0.05<FITID>B2<NAME>INTEREST</STMTTRN>"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>510.05<DTASOF>20240331</LEDGERBAL></STMTRS></STMTTRNRS>"
    "\n</BANKMSGSRSV1></OFX>\n";

// The fixture is built anew for each test, so each test gets its own temporary directory in dir
// and file names may repeat across tests without clashing.
class OfxStatementTest : public ::testing::Test {
 protected:
  // Writes text to dir/name and returns that path. The stream is a temporary, so it is flushed and
  // closed at the end of the statement, before the path reaches the reader. Binary mode keeps the
  // CRLF line ends of the SGML fixture byte for byte.
  fs::path write(const std::string& name, const std::string& text) {
    const fs::path path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Parses a fixture that is expected to succeed. On failure the test is marked failed but keeps
  // running, and an empty OfxStatement comes back, so the caller's ASSERT_EQ on sizes stops the
  // test instead of indexing into nothing.
  OfxStatement read(const std::string& name, const std::string& text) {
    auto statement = read_ofx_statement(write(name, text));
    // The streamed error() is only evaluated when the expectation fails, so it is never called on
    // a successful result.
    EXPECT_TRUE(statement) << statement.error().message;
    return statement ? *statement : OfxStatement{};
  }

  testing::TempDir dir;
};

// The account type comes back lower-case (CHECKING becomes checking), while transaction types keep
// the file's spelling and amounts keep their sign. Rows stay in file order, not date order: the 31
// January debit comes first.
TEST_F(OfxStatementTest, ReadsSgmlWithUnclosedTagsKeepingSignsAndTheStatementsOwnDay) {
  const OfxStatement s = read("checking.ofx", kSgmlChecking);
  ASSERT_EQ(s.accounts.size(), 1u);
  const OfxAccount& account = s.accounts[0];
  EXPECT_EQ(account.bank_id, "021000021");
  EXPECT_EQ(account.account_number, "000123456789");
  EXPECT_EQ(account.type, "checking");
  EXPECT_EQ(account.currency, "USD");
  EXPECT_DOUBLE_EQ(account.ledger_balance.value_or(0), 2310.55);
  EXPECT_DOUBLE_EQ(account.available_balance.value_or(0), 2300.00);

  ASSERT_EQ(s.transactions.size(), 3u);
  const OfxTransaction& grocery = s.transactions[0];
  EXPECT_EQ(grocery.account_key, account.key);
  EXPECT_EQ(grocery.fitid, "2024013101");
  // 23:00 in New York is already the next day in UTC; the statement's day holds.
  EXPECT_EQ(grocery.date, "2024-01-31");
  EXPECT_DOUBLE_EQ(grocery.amount, -42.17);
  EXPECT_EQ(grocery.name, "CORNER GROCERY #12");
  EXPECT_EQ(grocery.memo, "POS PURCHASE");
  EXPECT_EQ(grocery.type, "DEBIT");

  EXPECT_DOUBLE_EQ(s.transactions[1].amount, 1500.00);
  // A bare date with no time and no zone, 20240115, gives the same YYYY-MM-DD form as the long
  // timestamp above.
  EXPECT_EQ(s.transactions[1].date, "2024-01-15");
  // The check row has no NAME element; a missing name reads as an empty string, not as an error.
  EXPECT_EQ(s.transactions[2].name, "");
  EXPECT_EQ(s.transactions[2].memo, "Rent share");
  EXPECT_EQ(s.transactions[2].type, "CHECK");
  EXPECT_EQ(s.transactions[2].check_number, "1042");
}

// Three shapes in one test: XML 2.x with an entity, a QFX card statement whose sign-on block
// carries INTU. elements, and a file with two STMTTRNRS blocks.
TEST_F(OfxStatementTest, ReadsXmlCardAndMultiAccountFiles) {
  const OfxStatement xml = read("savings.ofx", kXmlSavings);
  ASSERT_EQ(xml.accounts.size(), 1u);
  EXPECT_EQ(xml.accounts[0].type, "savings");
  EXPECT_EQ(xml.accounts[0].currency, "EUR");
  ASSERT_EQ(xml.transactions.size(), 2u);
  EXPECT_EQ(xml.transactions[0].date, "2024-02-29");
  // The &amp; in the XML text is decoded to a plain ampersand.
  EXPECT_EQ(xml.transactions[0].name, "Interest & bonus");
  EXPECT_DOUBLE_EQ(xml.transactions[1].amount, -1.5);
  EXPECT_EQ(xml.transactions[1].name, "");
  EXPECT_EQ(xml.transactions[1].type, "FEE");

  const OfxStatement card = read("card.qfx", kQfxCard);
  ASSERT_EQ(card.accounts.size(), 1u);
  // A CCSTMTRS statement with CCACCTFROM gets type creditcard. That block has no BANKID, so
  // bank_id is empty.
  EXPECT_EQ(card.accounts[0].type, "creditcard");
  EXPECT_EQ(card.accounts[0].account_number, "4111111111111111");
  EXPECT_EQ(card.accounts[0].bank_id, "");
  ASSERT_EQ(card.transactions.size(), 2u);
  // Markup in a name stays text; showing it safely is the page's job.
  EXPECT_EQ(card.transactions[0].name, "<b>STREAMING</b> CO");
  EXPECT_DOUBLE_EQ(card.transactions[0].amount, -19.99);
  EXPECT_DOUBLE_EQ(card.transactions[1].amount, 19.99);

  const OfxStatement two = read("two.ofx", kTwoAccounts);
  ASSERT_EQ(two.accounts.size(), 2u);
  // Both accounts share one bank id, yet their keys must differ, or the A1 rows of the two
  // accounts would land under one account.
  EXPECT_NE(two.accounts[0].key, two.accounts[1].key);
  EXPECT_EQ(two.accounts[0].account_number, "1111");
  EXPECT_EQ(two.accounts[1].account_number, "2222");
  EXPECT_DOUBLE_EQ(two.accounts[1].ledger_balance.value_or(0), 510.05);
  // One row comes from the first account and two from the second, and rows keep file order across
  // the account boundary.
  ASSERT_EQ(two.transactions.size(), 3u);
  // The same FITID in two accounts stays two rows, each under its account.
  EXPECT_EQ(two.transactions[0].account_key, two.accounts[0].key);
  EXPECT_EQ(two.transactions[0].date, "2024-03-05");
  EXPECT_EQ(two.transactions[1].account_key, two.accounts[1].key);
  EXPECT_EQ(two.transactions[1].date, "2024-03-06");
  EXPECT_EQ(two.transactions[2].account_key, two.accounts[1].key);
}

TEST_F(OfxStatementTest, ALongStatementKeepsEveryRowInOrderWithItsAccountAndBalance) {
  // Long lists are read in slices; nothing may be lost, doubled or reordered
  // at the seams.
  std::string text =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
      "<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1"
      "<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><DTSTART>20240101"
      "<DTEND>20241231\n";
  // Each row i is dated 2024-03-(i mod 28 + 1), zero-padded to two digits, with amount -i.25,
  // FITID Ri and name ROW i. For i = 30 that gives day 03, -30.25, R30 and ROW 30.
  constexpr int kRows = 1234;
  for (int i = 0; i < kRows; ++i) {
    text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>202403" + std::string(i % 28 < 9 ? "0" : "") +
            std::to_string(i % 28 + 1) + "<TRNAMT>-" + std::to_string(i) + ".25<FITID>R" +
            std::to_string(i) + "<NAME>ROW " + std::to_string(i) + "</STMTTRN>\n";
  }
  text +=
      "</BANKTRANLIST><LEDGERBAL><BALAMT>77.70<DTASOF>20241231</LEDGERBAL></STMTRS>"
      "</STMTTRNRS></BANKMSGSRSV1></OFX>\n";

  // The ledger balance comes after all 1234 rows, so reading it correctly also shows the reader
  // got past the end of the list.
  const OfxStatement s = read("long.ofx", text);
  ASSERT_EQ(s.accounts.size(), 1u);
  EXPECT_DOUBLE_EQ(s.accounts[0].ledger_balance.value_or(0), 77.70);
  ASSERT_EQ(s.transactions.size(), static_cast<size_t>(kRows));
  for (int i = 0; i < kRows; ++i) {
    const OfxTransaction& row = s.transactions[i];
    ASSERT_EQ(row.fitid, "R" + std::to_string(i));
    ASSERT_EQ(row.name, "ROW " + std::to_string(i));
    ASSERT_DOUBLE_EQ(row.amount, -(i + 0.25));
    // substr(8) skips YYYY-MM- and keeps the day, so the generator's padding rule is repeated here
    // to rebuild the expected day.
    ASSERT_EQ(row.date.substr(8), (i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1));
    ASSERT_EQ(row.account_key, s.accounts[0].key);
  }
}

// Each refusal carries a fixed message meant for the user. The cases are an empty file, text that
// is not OFX, an OFX file with only a sign-on block, and a file whose header looks right but whose
// body cannot be read.
TEST_F(OfxStatementTest, RefusesWhatIsNotAStatementWithAMessage) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"empty.ofx", "", "the file is empty"},
      {"table.csv", "Date,Description,Amount\n2024-01-02,Coffee,-3.50\n",
       "this is not an OFX or QFX statement"},
      {"signon.ofx",
       "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0"
       "<SEVERITY>INFO</STATUS><DTSERVER>20240101<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1></OFX>\n",
       "the file holds no bank or card statement"},
      {"garbage.ofx", std::string("OFXHEADER:100\n\n<OFX>\x01\x02\xff<<<>>>", 26),
       "the OFX statement could not be read (it may be damaged)"},
  };
  for (const Case& c : cases) {
    auto statement = read_ofx_statement(write(c.name, c.text));
    ASSERT_FALSE(statement) << c.name;
    EXPECT_EQ(statement.error().message, c.message) << c.name;
  }
  // A path that does not exist is refused with its own message.
  auto missing = read_ofx_statement(dir.path() / "missing.ofx");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "the file cannot be found");

  // Builds a file past the size limit without writing that many bytes: seeking beyond the end and
  // writing again extends the file, and the gap reads as zero bytes.
  const fs::path big = dir.path() / "big.ofx";
  {
    std::ofstream out(big, std::ios::binary);
    out << "OFXHEADER:100\n<OFX>";
    // An offset of kMaxStatementBytes + 10 puts the file over the limit whatever the limit's value
    // is.
    out.seekp(static_cast<std::streamoff>(kMaxStatementBytes) + 10);
    out << "</OFX>";
  }
  auto too_large = read_ofx_statement(big);
  ASSERT_FALSE(too_large);
  // Only the start of the message is checked.
  EXPECT_TRUE(too_large.error().message.starts_with("the file is larger than 25 MB"));
}

TEST_F(OfxStatementTest, BytesPassThroughAScratchFileThatIsRemoved) {
  const fs::path scratch = dir.path() / "scratch";
  // read_ofx_statement_bytes takes the text itself plus a directory for its scratch file; the test
  // never creates that directory.
  auto statement = read_ofx_statement_bytes(kQfxCard, scratch);
  ASSERT_TRUE(statement) << statement.error().message;
  EXPECT_EQ(statement->transactions.size(), 2u);
  // fs::is_empty throws if scratch does not exist, so this also requires the directory to be left
  // in place while the file in it is gone.
  EXPECT_TRUE(fs::is_empty(scratch));

  // The same scratch directory is reused, and a refusal here gives the same message as reading a
  // file directly.
  auto refused = read_ofx_statement_bytes("Date,Amount\n", scratch);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "this is not an OFX or QFX statement");
}

// The savings fixture has a ledger balance but no AVAILBAL, so one balance is a number and the
// other must be JSON null rather than 0.
TEST_F(OfxStatementTest, JsonCarriesEveryFieldAndNullForMissingBalances) {
  const auto json = nlohmann::json::parse(ofx_statement_json(read("savings.ofx", kXmlSavings)));
  const auto& account = json["accounts"][0];
  EXPECT_EQ(account["account_number"], "98765");
  EXPECT_EQ(account["bank_id"], "30004");
  EXPECT_DOUBLE_EQ(account["ledger_balance"].get<double>(), 1000.71);
  EXPECT_TRUE(account["available_balance"].is_null());
  const auto& row = json["transactions"][0];
  EXPECT_EQ(row["account_key"], account["key"]);
  EXPECT_EQ(row["fitid"], "int-0229");
  EXPECT_EQ(row["date"], "2024-02-29");
  EXPECT_DOUBLE_EQ(row["amount"].get<double>(), 3.21);
  EXPECT_EQ(row["type"], "INT");
}

}  // namespace
}  // namespace quenfold
