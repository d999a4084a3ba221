// Amounts are REAL dollars, and sums of them carry binary noise: three
// transactions of 12.34, 45.67 and 12.34 add up to 70.35000000000001. Figures
// that are compared with 0 or with each other go through `cents` first, so a
// month planned to the cent reads as exactly 0 left, not as "-$0.00" in red.

// The amount rounded to whole cents; never -0.
export function cents(amount) {
  return Math.round((Number(amount) || 0) * 100) / 100 || 0;
}
