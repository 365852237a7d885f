/**
 * A comma-separated list setting (expense categories, cash-move reasons):
 * each entry trimmed, empty entries dropped, and "Other" when nothing is left,
 * so a choice always has something to choose.
 */
export function settingList(value: string | null | undefined): string[] {
  const entries = (value ?? '')
    .split(',')
    .map((entry) => entry.trim())
    .filter((entry) => entry !== '');
  return entries.length > 0 ? entries : ['Other'];
}
