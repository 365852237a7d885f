// The menu file a spreadsheet (or an AI service reading a menu card) saved:
// its bytes to text, its text to checked rows, and the rows the program
// imports. Everything here is pure, so the menu screen and the first-run
// set-up read a file the same way.
import Papa from 'papaparse';
import type { Values } from '../i18n/translate';
import { charCount, hasControl, hasVisible, kMaxCategoryChars, kMaxHsnChars, kMaxNameChars, kMaxPricePaise, kMaxShortCodeChars } from '../menuRules';
import type { ImportMode, ImportResult, ImportRow } from '../records';

/** A text to show, in English, with its placeholders' values; the screen translates it. */
export interface Message {
  text: string;
  values?: Values;
}

/** Marks a text as one the page shows in either language. */
export function tt(text: string, values?: Values): Message {
  return values ? { text, values } : { text };
}

export interface ParsedRow extends ImportRow {
  /** The row's place in the file as a spreadsheet counts it: the header is 1. */
  line: number;
  errors: Message[];
  warnings: Message[];
}

export type OptionalColumn = 'size' | 'veg' | 'gst';

export interface ParseResult {
  rows: ParsedRow[];
  fileErrors: Message[];
  missingOptional: OptionalColumn[];
}

export type Decoded = { ok: true; text: string } | { ok: false; error: Message };

const kNotText = tt(
  'This file is not a text file in UTF-8 or UTF-16. In the spreadsheet choose "Save as" → "CSV UTF-8" and pick the new file.',
);

function decodeAs(encoding: string, bytes: Uint8Array): string | null {
  try {
    return new TextDecoder(encoding, { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return null;
  }
}

/**
 * A file's bytes as text. Spreadsheets save UTF-8, with or without a byte-order
 * mark, and UTF-16 with one; anything else (an old code page, a workbook, a
 * picture) is refused rather than read as garbled names and prices.
 */
export function decodeMenuFile(bytes: Uint8Array): Decoded {
  let text: string | null;
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) text = decodeAs('utf-8', bytes.subarray(3));
  else if (bytes[0] === 0xff && bytes[1] === 0xfe) text = decodeAs('utf-16le', bytes.subarray(2));
  else if (bytes[0] === 0xfe && bytes[1] === 0xff) text = decodeAs('utf-16be', bytes.subarray(2));
  else text = decodeAs('utf-8', bytes);
  // A NUL never appears in a text file; UTF-16 without its mark is full of them.
  if (text === null || text.includes('\0')) return { ok: false, error: kNotText };
  return { ok: true, text };
}

// ---------------------------------------------------------------------------
// Cells

/** A semicolon when the header holds more of them than commas; a tab when it holds tabs and no comma; else a comma. */
export function separatorOf(firstLine: string): string {
  const count = (mark: string) => firstLine.split(mark).length - 1;
  const commas = count(',');
  if (count(';') > commas) return ';';
  if (commas === 0 && count('\t') > 0) return '\t';
  return ',';
}

export interface Cells {
  /** Each kept row with its line as a spreadsheet counts rows. */
  rows: Array<{ line: number; cells: string[] }>;
  /** Set when a quote is never closed: the rest of the file can't be trusted. */
  badQuoteLine?: number;
}

/** The text's rows of cells; blank rows are dropped but still counted. */
export function splitCells(text: string): Cells {
  const body = (text.startsWith('\uFEFF') ? text.slice(1) : text).replace(/\r\n?/g, '\n');
  const firstLine = body.slice(0, body.indexOf('\n') === -1 ? body.length : body.indexOf('\n'));
  const parsed = Papa.parse<string[]>(body, {
    delimiter: separatorOf(firstLine),
    newline: '\n',
    quoteChar: '"',
    escapeChar: '"',
    skipEmptyLines: false,
  });
  const quoteError = parsed.errors.find((e) => e.type === 'Quotes');
  const rows = parsed.data
    .map((cells, i) => ({ line: i + 1, cells }))
    .filter(({ cells }) => cells.some((cell) => cell.trim() !== ''));
  return quoteError ? { rows, badQuoteLine: (quoteError.row ?? 0) + 1 } : { rows };
}

// ---------------------------------------------------------------------------
// Header

export const kCanonicalHeader = 'category,item,size,price,veg,gst,short_code,hsn';

type Column = 'category' | 'item' | 'size' | 'price' | 'veg' | 'gst' | 'short_code' | 'hsn';

/** Each column with the header names a spreadsheet or an AI service is likely to give it. */
const kColumnNames: ReadonlyArray<readonly [Column, readonly string[]]> = [
  ['category', ['category', 'categories', 'cat', 'section', 'menu category', 'group']],
  ['item', ['item', 'item name', 'name', 'dish', 'dish name', 'menu item', 'product']],
  ['size', ['size', 'variant', 'portion', 'quantity', 'qty']],
  ['price', ['price', 'rate', 'mrp', 'amount', 'cost', 'selling price']],
  ['veg', ['veg', 'veg/nonveg', 'veg nonveg', 'type', 'food type', 'is veg', 'diet']],
  ['gst', ['gst', 'gst%', 'gst %', 'tax', 'tax%', 'tax rate', 'gst rate']],
  ['short_code', ['short code', 'shortcode', 'code', 'item code', 'sku']],
  ['hsn', ['hsn', 'hsn code', 'sac', 'hsn/sac']],
];

/** Lower case, underscores and hyphens as blanks, one blank between words. */
export function normaliseHeader(cell: string): string {
  return cell
    .toLowerCase()
    .replace(/[_-]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

function columnPositions(header: readonly string[]): Partial<Record<Column, number>> {
  const names = header.map(normaliseHeader);
  const positions: Partial<Record<Column, number>> = {};
  for (const [column, accepted] of kColumnNames) {
    const at = names.findIndex((name) => accepted.includes(name));
    if (at >= 0) positions[column] = at;
  }
  return positions;
}

// ---------------------------------------------------------------------------
// Cell values

const collapse = (text: string) => text.trim().replace(/\s+/g, ' ');

/**
 * Paise from a price as menus write it ("₹ 260", "Rs. 1,250/-", "180.50"),
 * or null. Worked out from the digits, so 0.29 is 29 paise and not 28.999….
 * Commas group thousands, except one comma before the last one or two digits
 * ("180,00"): no grouping ends that way, and a spreadsheet that separates
 * cells with semicolons often writes its decimals so. Dropping that comma
 * would import the price a hundred times over.
 */
export function readPrice(cell: string): number | null {
  const stripped = cell
    .replace(/₹/g, '')
    .replace(/rs\.?/gi, '')
    .replace(/inr/gi, '')
    .replace(/\/-/g, '')
    .trim();
  const bare = /^\d+,\d{1,2}$/.test(stripped) ? stripped.replace(',', '.') : stripped.replace(/,/g, '').trim();
  const match = /^(\d*)(?:\.(\d*))?$/.exec(bare);
  if (!match || (match[1] === '' && (match[2] ?? '') === '')) return null;
  const fraction = (match[2] ?? '').padEnd(3, '0');
  const paise = Number(match[1] || '0') * 100 + Number(fraction.slice(0, 2)) + (Number(fraction[2]) >= 5 ? 1 : 0);
  return Number.isSafeInteger(paise) ? paise : null;
}

const kVegWords = ['veg', 'v', 'yes', 'y', 'true', '1', 'vegetarian', 'green', 'pure veg', 'jain'];
const kNonVegWords = ['nonveg', 'non veg', 'nv', 'no', 'n', 'false', '0', 'non vegetarian', 'red', 'egg', 'brown'];
const kNonVegNames = ['chicken', 'mutton', 'egg', 'fish', 'prawn', 'crab', 'keema', 'lamb', 'meat', 'beef', 'pork', 'bheja', 'kheema'];

/** True or false when the cell says so, else null. */
export function readVeg(cell: string): boolean | null {
  const word = normaliseHeader(cell);
  if (kVegWords.includes(word)) return true;
  if (kNonVegWords.includes(word)) return false;
  return null;
}

/** An item whose name names meat, fish or egg is non-veg when the file does not say. */
export function guessVeg(item: string): boolean {
  const name = item.toLowerCase();
  return !kNonVegNames.some((word) => name.includes(word));
}

const kGstRates = [0, 5, 12, 18, 28];

// The program's rule for every text of a menu row (shared/menuRules), checked
// here so that a row marked clean is one the program takes.

function checkText(text: string, max: number, errors: Message[], tooLong: string, control: string): void {
  if (charCount(text) > max) errors.push(tt(tooLong, { n: max }));
  if (hasControl(text)) errors.push(tt(control));
}

// ---------------------------------------------------------------------------
// Rows

function readRow(line: number, cells: readonly string[], at: Partial<Record<Column, number>>): ParsedRow {
  const cell = (column: Column) => {
    const i = at[column];
    return i === undefined ? '' : (cells[i] ?? '').trim();
  };
  const errors: Message[] = [];
  const warnings: Message[] = [];

  const category = collapse(cell('category'));
  const item = collapse(cell('item'));
  const size = collapse(cell('size'));
  const shortCode = cell('short_code').toUpperCase();
  const hsn = cell('hsn');
  // A name of zero-width marks alone is as good as none.
  if (!hasVisible(category)) errors.push(tt('No category'));
  if (!hasVisible(item)) errors.push(tt('No item name'));
  if (size && !hasVisible(size)) errors.push(tt('Size name has only hidden characters'));
  checkText(category, kMaxCategoryChars, errors, 'Category name is longer than {n} characters', 'Category name has a hidden control character');
  checkText(item, kMaxNameChars, errors, 'Item name is longer than {n} characters', 'Item name has a hidden control character');
  checkText(size, kMaxNameChars, errors, 'Size name is longer than {n} characters', 'Size name has a hidden control character');
  checkText(shortCode, kMaxShortCodeChars, errors, 'Short code is longer than {n} characters', 'Short code has a hidden control character');
  checkText(hsn, kMaxHsnChars, errors, 'HSN code is longer than {n} characters', 'HSN code has a hidden control character');

  const priceCell = cell('price');
  const price = readPrice(priceCell);
  if (price === null) errors.push(tt('Price "{value}" is not a number', { value: priceCell }));
  else if (price > kMaxPricePaise) errors.push(tt('Price is above ₹10,00,000'));
  else if (price === 0) warnings.push(tt('Price is 0'));

  const vegCell = cell('veg');
  let isVeg = readVeg(vegCell);
  if (isVeg === null) {
    if (vegCell) warnings.push(tt('"{value}" is not veg/nonveg — treated as veg', { value: vegCell }));
    isVeg = guessVeg(item);
  }

  const gstText = cell('gst').replace('%', '').trim();
  let taxRate = 5;
  if (gstText) {
    const rate = /^\d+(\.\d*)?$/.test(gstText) ? Number(gstText) : NaN;
    if (kGstRates.includes(rate)) taxRate = rate;
    else errors.push(tt('GST "{value}" must be 0, 5, 12, 18 or 28', { value: gstText }));
  }

  return {
    line,
    category,
    item,
    size,
    price: price ?? 0,
    isVeg,
    taxRate,
    shortCode,
    hsn,
    errors,
    warnings,
  };
}

/** Duplicate rows of one item, and one name under two categories. */
function checkAcrossRows(rows: ParsedRow[]): void {
  const groups = new Map<string, ParsedRow[]>();
  const categoriesOf = new Map<string, Set<string>>();
  for (const row of rows) {
    if (!row.item) continue;
    const name = row.item.toLowerCase();
    const key = `${row.category.toLowerCase()}\u0000${name}`;
    groups.set(key, [...(groups.get(key) ?? []), row]);
    categoriesOf.set(name, (categoriesOf.get(name) ?? new Set()).add(row.category.toLowerCase()));
  }
  for (const group of groups.values()) {
    if (group.length < 2) continue;
    if (group.some((row) => !row.size)) {
      for (const row of group) {
        row.errors.push(tt('"{item}" appears {n} times — give each row a size, or remove duplicates', { item: row.item, n: group.length }));
      }
      continue;
    }
    const seen = new Set<string>();
    for (const row of group) {
      const size = row.size.toLowerCase();
      if (seen.has(size)) row.errors.push(tt('Size "{size}" is listed twice', { size: row.size }));
      seen.add(size);
    }
  }
  for (const row of rows) {
    if (row.item && (categoriesOf.get(row.item.toLowerCase())?.size ?? 0) > 1) {
      row.warnings.push(tt('Same item name in another category — names must be unique'));
    }
  }
}

/** A menu file's text to checked rows, or the reasons the whole file can't be read. */
export function parseMenuCsv(text: string): ParseResult {
  const { rows: table, badQuoteLine } = splitCells(text);
  const fail = (error: Message): ParseResult => ({ rows: [], fileErrors: [error], missingOptional: [] });
  if (table.length === 0) return fail(tt('The file is empty.'));
  if (badQuoteLine !== undefined) {
    return fail(tt('Line {n}: a quote (") is never closed, so the rows after it cannot be read. Check the quotes in that row.', { n: badQuoteLine }));
  }

  const at = columnPositions(table[0].cells);
  const fileErrors = (['category', 'item', 'price'] as const)
    .filter((column) => at[column] === undefined)
    .map((col) => tt('Missing column "{col}". The first row must be the header: {header}', { col, header: kCanonicalHeader }));
  if (fileErrors.length) return { rows: [], fileErrors, missingOptional: [] };

  const rows = table.slice(1).map(({ line, cells }) => readRow(line, cells, at));
  checkAcrossRows(rows);
  const missingOptional = (['size', 'veg', 'gst'] as const).filter((column) => at[column] === undefined);
  return { rows, fileErrors: [], missingOptional };
}

/** What the program is sent: the rows without errors, in file order, nothing else. */
export function importRowsOf(rows: readonly ParsedRow[]): ImportRow[] {
  return rows
    .filter((row) => row.errors.length === 0)
    .map(({ category, item, size, price, isVeg, taxRate, shortCode, hsn }) => ({
      category,
      item,
      size,
      price,
      isVeg,
      taxRate,
      shortCode,
      hsn,
    }));
}

/** The program's commands an import uses. */
export interface ImportCalls {
  backupDatabase: () => Promise<unknown>;
  importMenu: (rows: ImportRow[], mode: ImportMode) => Promise<ImportResult>;
}

/**
 * The menu an import meets: the restaurant's own items (none when there is no
 * menu yet), or the sample menu a new installation starts with. The sample's
 * dishes are nobody's work: an import replaces them whole, compares none of
 * them with the file, and neither asks nor backs up before it does.
 */
export type MenuNow = ReadonlyArray<{ name: string }> | 'sample';

/** Whether the import replaces the restaurant's own menu: that is confirmed by a typed word and backed up first. */
export function replacesOwnMenu(menu: MenuNow, mode: ImportMode): boolean {
  return mode === 'replace' && menu !== 'sample';
}

/**
 * Sends an import. A replacement of the restaurant's own menu takes a backup
 * first and stops if it fails; the whole menu then goes in one call, which the
 * program writes in one transaction, so a failure leaves the old menu as it was.
 */
export async function sendImport(calls: ImportCalls, rows: ImportRow[], mode: ImportMode, menu: MenuNow): Promise<ImportResult> {
  if (replacesOwnMenu(menu, mode)) await calls.backupDatabase();
  return calls.importMenu(rows, mode);
}

/** The toast after an import: each count that is not 0, or "Nothing changed". */
export function resultMessages(result: ImportResult): Message[] {
  const parts = [
    result.itemsCreated ? tt('{n} added', { n: result.itemsCreated }) : null,
    result.itemsUpdated ? tt('{n} updated', { n: result.itemsUpdated }) : null,
    result.itemsSkipped ? tt('{n} skipped', { n: result.itemsSkipped }) : null,
    result.categoriesCreated ? tt('{n} new {n|category|categories}', { n: result.categoriesCreated }) : null,
  ].filter((part): part is Message => part !== null);
  return parts.length ? parts : [tt('Nothing changed')];
}
