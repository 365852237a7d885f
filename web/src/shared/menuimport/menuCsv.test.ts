import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { marathi } from '../i18n/dictionary';
import { fillPlaceholders } from '../i18n/translate';
import {
  decodeMenuFile,
  importRowsOf,
  parseMenuCsv,
  readPrice,
  resultMessages,
  sendImport,
  type Message,
  type ParseResult,
} from './menuCsv';

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`./fixtures/${name}`, import.meta.url)));
const english = (m: Message) => fillPlaceholders(m.text, m.values);

/** A file as the screen reads it: bytes to text, text to rows. */
function readFixture(name: string): ParseResult {
  const decoded = decodeMenuFile(fixture(name));
  if (!decoded.ok) throw new Error(english(decoded.error));
  return parseMenuCsv(decoded.text);
}

/** Each row as line, where it goes, its price and marks, then its errors and warnings. */
const summary = (result: ParseResult) =>
  result.rows.map((r) => [
    r.line,
    `${r.category} / ${r.item}${r.size ? ` (${r.size})` : ''}`,
    r.price,
    r.isVeg ? 'veg' : 'nonveg',
    r.taxRate,
    r.errors.map(english),
    r.warnings.map(english),
  ]);

describe('menu files as spreadsheets and people save them', () => {
  const cases: Array<{ file: string; missing: string[]; rows: unknown[] }> = [
    {
      file: 'semicolon-bom.csv',
      missing: [],
      rows: [
        [2, 'Starters / Paneer Tikka', 26000, 'veg', 5, [], []],
        [3, 'Starters / Chicken Lollipop', 30000, 'nonveg', 5, [], []],
        [4, 'Main Course / Dal Tadka', 18000, 'veg', 5, [], []],
      ],
    },
    {
      file: 'utf16le-tabs.csv',
      missing: [],
      rows: [
        [2, 'न्याहारी / मिसळ पाव', 9000, 'veg', 5, [], []],
        [3, 'न्याहारी / पोहे (Half)', 3000, 'veg', 5, [], []],
        [4, 'न्याहारी / पोहे (Full)', 5000, 'veg', 5, [], []],
      ],
    },
    {
      file: 'quoted-cells.csv',
      missing: [],
      rows: [
        [2, 'Thali, Special / Maharaja Thali (serves 2)', 125000, 'veg', 5, [], []],
        [3, 'Beverages / Masala "Kadak" Chai', 2500, 'veg', 5, [], []],
      ],
    },
    {
      file: 'messy-values.csv',
      missing: [],
      rows: [
        [2, 'Curries / Egg Curry', 16000, 'nonveg', 5, [], []],
        [3, 'Curries / Paneer Roll', 12000, 'veg', 5, [], ['"maybe" is not veg/nonveg — treated as veg']],
        [4, 'Curries / Veg Kolhapuri', 0, 'veg', 5, ['Price "market price" is not a number'], []],
        [5, 'Curries / Fish Fry', 28000, 'nonveg', 5, ['GST "7" must be 0, 5, 12, 18 or 28'], []],
        [6, 'Curries / Jain Pulao', 15000, 'veg', 0, [], []],
        [7, 'Rice / Biryani (Half)', 14000, 'nonveg', 5, [], []],
        [8, 'Rice / biryani (half)', 15000, 'nonveg', 5, ['Size "half" is listed twice'], []],
        [
          9,
          'Rice / Curd Rice',
          9000,
          'veg',
          5,
          ['"Curd Rice" appears 2 times — give each row a size, or remove duplicates'],
          ['Same item name in another category — names must be unique'],
        ],
        [
          10,
          'rice / CURD RICE',
          9500,
          'veg',
          5,
          ['"CURD RICE" appears 2 times — give each row a size, or remove duplicates'],
          ['Same item name in another category — names must be unique'],
        ],
        [11, 'Breads / Roti', 0, 'veg', 5, [], ['Price is 0']],
        [12, 'Sides / Curd Rice (Small)', 6000, 'veg', 5, [], ['Same item name in another category — names must be unique']],
      ],
    },
    {
      file: 'header-aliases.csv',
      missing: ['size', 'veg', 'gst'],
      rows: [[2, 'Starters / Veg Manchurian', 14000, 'veg', 5, [], []]],
    },
  ];

  it.each(cases)('$file', ({ file, missing, rows }) => {
    const result = readFixture(file);
    expect(result.fileErrors).toEqual([]);
    expect(result.missingOptional).toEqual(missing);
    expect(summary(result)).toEqual(rows);
  });

  it('keeps short codes upper-cased and HSN codes as written', () => {
    const [thali] = readFixture('quoted-cells.csv').rows;
    expect([thali.shortCode, thali.hsn]).toEqual(['MT', '996331']);
  });
});

describe('files that are not a menu the page can read', () => {
  it('refuses a file that is neither UTF-8 nor UTF-16 with a sentence', () => {
    const decoded = decodeMenuFile(fixture('windows-1252.csv'));
    expect(decoded.ok).toBe(false);
    if (!decoded.ok) expect(english(decoded.error)).toMatch(/not a text file in UTF-8 or UTF-16/);
  });

  it.each([
    ['UTF-16 without its mark', new Uint8Array([0x63, 0, 0x61, 0, 0x74, 0, 0x0a, 0])],
    ['a picture', new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d])],
    ['UTF-16 with its mark and half a character', new Uint8Array([0xff, 0xfe, 0x63, 0, 0x61])],
  ])('refuses %s', (_, bytes) => {
    expect(decodeMenuFile(bytes).ok).toBe(false);
  });

  it('reads UTF-16 big-endian by its mark', () => {
    const text = 'category,item,price\nTea,Chai,20\n';
    const bytes = new Uint8Array([0xfe, 0xff, ...[...text].flatMap((c) => [0, c.charCodeAt(0)])]);
    expect(decodeMenuFile(bytes)).toEqual({ ok: true, text });
  });

  it.each([
    ['an empty file', '', ['The file is empty.']],
    ['only blank lines', '\n  \n,,\n', ['The file is empty.']],
    [
      'a header without item and price',
      'category,name of dish,amount in rs\n',
      [
        'Missing column "item". The first row must be the header: category,item,size,price,veg,gst,short_code,hsn',
        'Missing column "price". The first row must be the header: category,item,size,price,veg,gst,short_code,hsn',
      ],
    ],
    [
      'a quote never closed, which would swallow every later row',
      'category,item,price\nSnacks,"Vada Pav,20\nSnacks,Samosa,15\nSnacks,Kachori,25\n',
      ['Line 2: a quote (") is never closed, so the rows after it cannot be read. Check the quotes in that row.'],
    ],
  ])('stops on %s', (_, text, errors) => {
    const result = parseMenuCsv(text);
    expect(result.fileErrors.map(english)).toEqual(errors);
    expect(result.rows).toEqual([]);
  });
});

describe('prices', () => {
  it.each([
    ['260', 26000],
    ['₹ 260', 26000],
    ['Rs. 1,250/-', 125000],
    ['INR 99.5', 9950],
    ['0.29', 29],
    ['12.345', 1235],
    ['.5', 50],
    ['1,00,000', 10000000],
    ['180,00', 18000],
    ['99,5', 9950],
    ['0', 0],
    ['', null],
    ['-20', null],
    ['1e3', null],
    ['20 rupees', null],
    ['.', null],
  ])('%j reads as %j paise', (cell, paise) => {
    expect(readPrice(cell)).toBe(paise);
  });
});

describe("the program's rule for names and prices", () => {
  const long = 'क'.repeat(120);
  it.each([
    ['a name of 120 Devanagari code points', `Thali,${long},,100`, []],
    ['an item name of 121', `Thali,${long}क,,100`, ['Item name is longer than 120 characters']],
    ['a size name of 121', `Thali,Misal,${'a'.repeat(121)},100`, ['Size name is longer than 120 characters']],
    ['an emoji counted as one character', `Thali,${'a'.repeat(119)}🍛,,100`, []],
    ['a control character in the item name', 'Thali,Mis\u0007al,,100', ['Item name has a hidden control character']],
    ['a C1 control character in the size', 'Thali,Misal,Big\u0085,100', ['Size name has a hidden control character']],
    ['the highest price', 'Thali,Misal,,"10,00,000"', []],
    ['a price above it', 'Thali,Misal,,1000000.01', ['Price is above ₹10,00,000']],
    ['names of zero-width marks alone', '\u200b,\u200b\u2060,\u200d,100', ['No category', 'No item name', 'Size name has only hidden characters']],
    ['a joiner inside a Devanagari name', 'Thali,क्\u200dष,,100', []],
    ['a category of 60', `${'c'.repeat(60)},Misal,,100`, []],
    ['a category of 61', `${'c'.repeat(61)},Misal,,100`, ['Category name is longer than 60 characters']],
    ['a category of 10,000', `${'c'.repeat(10_000)},Misal,,100`, ['Category name is longer than 60 characters']],
    ['ESC in the category', 'Tha\u001bli,Misal,,100', ['Category name has a hidden control character']],
    ['BEL in the category', 'Thali\u0007,Misal,,100', ['Category name has a hidden control character']],
    ['the longest codes', 'Thali,Misal,,100,ABCDEFGHIJKL,996331123456', []],
    ['a short code of 13', 'Thali,Misal,,100,ABCDEFGHIJKLM,', ['Short code is longer than 12 characters']],
    ['a short code of 200,000', `Thali,Misal,,100,${'S'.repeat(200_000)},`, ['Short code is longer than 12 characters']],
    ['ESC in the short code', 'Thali,Misal,,100,M\u001bS,', ['Short code has a hidden control character']],
    ['an HSN code of 13', 'Thali,Misal,,100,MS,9963311219963', ['HSN code is longer than 12 characters']],
    ['a tab inside the HSN code', 'Thali,Misal,,100,MS,9963\t31', ['HSN code has a hidden control character']],
  ])('%s', (_, line, errors) => {
    const [row] = parseMenuCsv(`category,item,size,price,short_code,hsn\n${line}\n`).rows;
    expect(row.errors.map(english)).toEqual(errors);
  });
});

describe('sending an import', () => {
  const rows = parseMenuCsv('category,item,price\nTea,Chai,20\nTea,Coffee,lots\nTea,Lassi,40\n').rows;

  it('sends only the rows without errors, in file order, as the program reads them', () => {
    expect(importRowsOf(rows)).toEqual([
      { category: 'Tea', item: 'Chai', size: '', price: 2000, isVeg: true, taxRate: 5, shortCode: '', hsn: '' },
      { category: 'Tea', item: 'Lassi', size: '', price: 4000, isVeg: true, taxRate: 5, shortCode: '', hsn: '' },
    ]);
  });

  const result = { categoriesCreated: 1, itemsCreated: 2, itemsUpdated: 0, itemsSkipped: 0, itemsRemoved: 0 };

  it('takes a backup before a replacement and sends the whole menu in one call', async () => {
    const calls: string[] = [];
    const api = {
      backupDatabase: vi.fn(async () => calls.push('backup')),
      importMenu: vi.fn(async () => (calls.push('import'), result)),
    };
    await sendImport(api, importRowsOf(rows), 'replace', [{ name: 'Chai' }]);
    expect(calls).toEqual(['backup', 'import']);
    expect(api.importMenu).toHaveBeenCalledWith(importRowsOf(rows), 'replace');
  });

  it('stops a replacement whose backup failed', async () => {
    const api = { backupDatabase: vi.fn(async () => Promise.reject(new Error('Disk full'))), importMenu: vi.fn(async () => result) };
    await expect(sendImport(api, importRowsOf(rows), 'replace', [])).rejects.toThrow('Disk full');
    expect(api.importMenu).not.toHaveBeenCalled();
  });

  it.each([
    ['to update', 'update', [{ name: 'Chai' }]],
    ["to replace a new installation's sample menu, which is nobody's work", 'replace', 'sample'],
  ] as const)('takes no backup %s', async (_, mode, menu) => {
    const api = { backupDatabase: vi.fn(async () => ''), importMenu: vi.fn(async () => result) };
    await sendImport(api, importRowsOf(rows), mode, menu);
    expect(api.backupDatabase).not.toHaveBeenCalled();
    expect(api.importMenu).toHaveBeenCalledWith(importRowsOf(rows), mode);
  });

  it.each([
    [result, '2 added · 1 new category'],
    [{ ...result, categoriesCreated: 0, itemsCreated: 0, itemsUpdated: 3, itemsSkipped: 1 }, '3 updated · 1 skipped'],
    [{ categoriesCreated: 0, itemsCreated: 0, itemsUpdated: 0, itemsSkipped: 0, itemsRemoved: 9 }, 'Nothing changed'],
  ])('tells the result %j as %j', (answer, text) => {
    expect(resultMessages(answer).map(english).join(' · ')).toBe(text);
  });
});

describe('reader texts', () => {
  it('every sentence the reader can give has its Marathi wording', () => {
    const texts = [
      ...['semicolon-bom.csv', 'messy-values.csv'].flatMap((f) => readFixture(f).rows.flatMap((r) => [...r.errors, ...r.warnings])),
      ...parseMenuCsv('category,price\n').fileErrors,
      ...parseMenuCsv('').fileErrors,
      ...parseMenuCsv('category,item,price\n,,5\n').rows[0].errors,
      ...parseMenuCsv(`category,item,size,price\nA,${'a'.repeat(121)}\u0001,${'a'.repeat(121)}\u0001,2000000\n`).rows[0].errors,
    ].map((m) => m.text);
    expect(texts.filter((text) => !marathi[text])).toEqual([]);
  });
});
