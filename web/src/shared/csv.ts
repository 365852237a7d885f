// The one CSV writer of the page: every screen's export and the menu template
// go through it, so a spreadsheet opens them all alike and none of them can
// smuggle a formula into the owner's spreadsheet.
import { api } from './api';

export type CsvCell = string | number | null | undefined;

const kPlainNumber = /^-?\d+(\.\d+)?$/;
const kFormulaStart = /^[=+@\t\r-]/;

function csvCell(value: CsvCell): string {
  if (value === null || value === undefined) return '';
  let text = String(value);
  // A name typed as "=HYPERLINK(…)" must stay a name when the file is opened.
  if (typeof value === 'string' && kFormulaStart.test(text) && !kPlainNumber.test(text)) text = `'${text}`;
  // A carriage return is quoted as well as a line feed: a spreadsheet breaks the row at either.
  if (/[",\n\r]/.test(text)) text = `"${text.replaceAll('"', '""')}"`;
  return text;
}

/** A header row and data rows as CSV text: "," between cells, a line feed between rows, none after the last. */
export function csvText(header: readonly CsvCell[], rows: ReadonlyArray<readonly CsvCell[]>): string {
  return [header, ...rows].map((row) => row.map(csvCell).join(',')).join('\n');
}

/** Money in files: rupees with exactly two decimals, a point and no grouping ("1234.50"). */
export function csvMoney(paise: number): string {
  const whole = Math.abs(Math.round(paise));
  const sign = paise < 0 && whole > 0 ? '-' : '';
  return `${sign}${Math.floor(whole / 100)}.${String(whole % 100).padStart(2, '0')}`;
}

/** Saves the rows into the exports folder; answers the file's full path. */
export function saveCsv(fileName: string, header: readonly CsvCell[], rows: ReadonlyArray<readonly CsvCell[]>): Promise<string> {
  const name = fileName.endsWith('.csv') ? fileName : `${fileName}.csv`;
  return api.saveExport(name, csvText(header, rows));
}
