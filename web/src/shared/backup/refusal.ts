import type { Language } from '../i18n/language';

// The program names where a backup holds what it could not have written
// after its fixed refusal: each sentence is translated on its own, the place
// through its parts.
const kTablesDiffer = "This backup's tables differ from Lumvaro's, so it was not restored.";
const kForeignValue =
  /^This backup's tables differ from Lumvaro's, so it was not restored\. The value Lumvaro could not have written is in (\w+) row (\d+), column (\w+)\.$/;
const kMissingRow =
  /^This backup's tables differ from Lumvaro's, so it was not restored\. In (\w+) row (\d+), column (\w+) names a row of (\w+) that the backup does not hold\.$/;

/** A refused restore's sentence in the page's language. */
export function restoreRefusalText(t: Language['t'], text: string): string {
  const value = kForeignValue.exec(text);
  if (value) {
    const [, table, row, column] = value;
    return `${t(kTablesDiffer)} ${t('The value Lumvaro could not have written is in {table} row {row}, column {column}.', {
      table,
      row,
      column,
    })}`;
  }
  const missing = kMissingRow.exec(text);
  if (missing) {
    const [, table, row, column, parent] = missing;
    return `${t(kTablesDiffer)} ${t(
      'In {table} row {row}, column {column} names a row of {parent} that the backup does not hold.',
      { table, row, column, parent },
    )}`;
  }
  return t(text);
}
