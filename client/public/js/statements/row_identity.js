// The bank id under which an imported row is stored, so that importing the
// same rows again finds them instead of adding them twice.
//
// - A row with the bank's FITID (OFX/QFX): "file:" + account id + ":" + FITID.
// - A row without one (QIF, CSV): account, date, amount, name and its place
//   among the equal rows of the file, so two equal purchases on one day stay
//   two rows, and an overlapping statement finds both again:
//   "file:" + account id + ":" + date + ":" + cents + ":" + name + "#" + n.
//
// The account is the program's account the rows go to.

export function importIdPrefix(accountId) {
  return `file:${accountId}:`;
}

// One id per row, in the rows' order. Rows of one file that go to the same
// account in several groups share `seen`, so their places are counted once.
export function importIds(rows, accountId, seen = new Map()) {
  const prefix = importIdPrefix(accountId);
  return rows.map((row) => {
    const key = row.fitid
      ? `${row.fitid}`
      : `${row.date}:${Math.round(row.amount * 100)}:${row.name}`;
    const n = (seen.get(key) ?? 0) + 1;
    seen.set(key, n);
    if (row.fitid) return n === 1 ? prefix + key : `${prefix}${key}#${n}`;
    return `${prefix}${key}#${n}`;
  });
}
