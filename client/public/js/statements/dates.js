// Reading calendar dates in the formats statements use, and finding which
// format a column is written in.

export const DATE_FORMATS = [
  { id: "ymd", label: "YYYY-MM-DD" },
  { id: "mdy", label: "MM/DD/YYYY" },
  { id: "dmy", label: "DD/MM/YYYY" },
];

function valid(year, month, day) {
  if (!(month >= 1 && month <= 12 && day >= 1)) return false;
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return day <= last && year >= 1900 && year <= 2200;
}

function fullYear(text) {
  const n = Number(text);
  if (text.length === 4) return n;
  if (text.length === 2) return n < 70 ? 2000 + n : 1900 + n;
  return NaN;
}

const pad = (n) => String(n).padStart(2, "0");

// "YYYY-MM-DD" for `raw` read in `format`, or null when it is no such date.
// A time after the date ("2024-01-31 23:10", "2024-01-31T08:00:00Z") is
// ignored: the day is the one the statement wrote.
export function parseDate(raw, format) {
  const text = String(raw ?? "").trim();
  let year, month, day;
  let m = /^(\d{4})(\d{2})(\d{2})(?:\d{6})?(?:[.[\s].*)?$/.exec(text);
  if (m && format === "ymd") {
    [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  } else {
    m = /^(\d{1,4})[-/.](\d{1,2})[-/.](\d{1,4})(?:[T\s].*)?$/.exec(text);
    if (!m) return null;
    const [a, b, c] = [m[1], m[2], m[3]];
    if (a.length === 4) {
      if (format !== "ymd") return null;
      [year, month, day] = [Number(a), Number(b), Number(c)];
    } else if (format === "mdy") {
      [year, month, day] = [fullYear(c), Number(a), Number(b)];
    } else if (format === "dmy") {
      [year, month, day] = [fullYear(c), Number(b), Number(a)];
    } else {
      return null;
    }
  }
  if (!valid(year, month, day)) return null;
  return `${year}-${pad(month)}-${pad(day)}`;
}

// The format that reads the most of `samples`; ties go to the order of
// DATE_FORMATS. Null when no format reads any of them.
export function detectDateFormat(samples) {
  let best = null;
  let bestCount = 0;
  for (const { id } of DATE_FORMATS) {
    const count = samples.filter((s) => parseDate(s, id) !== null).length;
    if (count > bestCount) {
      best = id;
      bestCount = count;
    }
  }
  return best;
}
