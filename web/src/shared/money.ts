// Money on the page is always an integer count of paise.

/** Halves away from zero, as the program rounds: the preview must match its bill to the paisa. */
export function roundHalfAway(value: number): number {
  return value < 0 ? -Math.round(-value) : Math.round(value);
}

const kRupees = new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** "₹1,23,456.78"; `withSign` false leaves the rupee sign out. */
export function formatMoney(paise: number, withSign = true): string {
  const text = kRupees.format(Math.abs(paise) / 100);
  return `${paise < 0 ? '-' : ''}${withSign ? '₹' : ''}${text}`;
}

/** A typed rupee amount in paise: times 100, rounded; empty (or not a number) is 0. */
export function toPaise(rupees: string | number): number {
  const value = typeof rupees === 'number' ? rupees : rupees.trim() === '' ? 0 : Number(rupees);
  return Number.isFinite(value) ? roundHalfAway(value * 100) : 0;
}

const kDecimal = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

/**
 * A number setting read as the program reads it: written in full, no blanks,
 * no "Infinity"; anything else is null (the callers count it as 0).
 */
export function parseDecimal(text: string | null | undefined): number | null {
  if (text == null || !kDecimal.test(text)) return null;
  return Number(text);
}

/** An amount received or paid against a due: above 0 and never more than is due. */
export function withinDue(amount: number, due: number): boolean {
  return amount > 0 && amount <= due;
}
