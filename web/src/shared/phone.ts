// A mobile number as the cashier types it, for the screens that store one.

/** Only digits and "+": blanks, dashes and brackets typed with the number fall away. */
export function phoneTyped(text: string): string {
  return text.replace(/[^\d+]/g, '');
}
