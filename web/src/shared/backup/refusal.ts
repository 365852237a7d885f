import type { Language } from '../i18n/language';

// The program names where a backup holds a value it could not have written
// after its fixed refusal: each sentence is translated on its own, the place
// through its parts.
const kForeignValue =
  /^This backup's tables differ from Lumvaro's, so it was not restored\. The value Lumvaro could not have written is in (\w+) row (\d+), column (\w+)\.$/;

/** A refused restore's sentence in the page's language. */
export function restoreRefusalText(t: Language['t'], text: string): string {
  const place = kForeignValue.exec(text);
  if (!place) return t(text);
  const [, table, row, column] = place;
  return `${t("This backup's tables differ from Lumvaro's, so it was not restored.")} ${t(
    'The value Lumvaro could not have written is in {table} row {row}, column {column}.',
    { table, row, column },
  )}`;
}
