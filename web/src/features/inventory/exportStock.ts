import { api } from '../../shared/api';
import type { StockItem } from '../../shared/records';
import { stockCsvHeader, stockCsvRows } from './inventory';

// Until the page's one CSV writer lands, the stock list is written here with
// the same quoting: a cell that could start a formula gets an apostrophe.
const kPlainNumber = /^-?\d+(\.\d+)?$/;
const kFormulaStart = /^[=+@\t\r-]/;

function cell(text: string): string {
  const guarded = kFormulaStart.test(text) && !kPlainNumber.test(text) ? `'${text}` : text;
  return /[",\n\r]/.test(guarded) ? `"${guarded.replaceAll('"', '""')}"` : guarded;
}

/** Writes the stock list into the exports folder; answers the file's path. */
export function saveStockCsv(items: readonly StockItem[]): Promise<string> {
  const text = [stockCsvHeader, ...stockCsvRows(items)].map((row) => row.map(cell).join(',')).join('\n');
  return api.saveExport('stock.csv', text);
}
