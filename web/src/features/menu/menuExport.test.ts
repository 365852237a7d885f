import { describe, expect, it } from 'vitest';
import { csvText } from '../../shared/csv';
import { makeItem } from '../../shared/fixtures';
import { importRowsOf, parseMenuCsv } from '../../shared/menuimport/menuCsv';
import { menuCsvHeader, menuCsvRows, menuTemplateRows, priceText } from './menuExport';
import type { Category, ImportRow, Variant } from '../../shared/records';

const category = (id: number, name: string, sort: number): Category => ({ id, name, sort, active: true, printerId: null });
const variant = (id: number, name: string, price: number, sort: number): Variant => ({ id, name, price, sort, available: true });

// The list order is the screen's order; `sort` is deliberately the other way round, so only the list's order can pass.
const categories = [category(2, 'Main Course', 9), category(1, 'Starters', 1)];
const items = [
  makeItem(1, 'Paneer Tikka, Dry', 'PT', { categoryId: 1, price: 26000, hsn: '996331', sort: 2 }),
  makeItem(2, 'Chicken Soup', 'CS', { categoryId: 1, price: 1250, isVeg: 0, taxRate: 12, sort: 1 }),
  makeItem(3, 'Aloo Tikki', '', { categoryId: 1, price: 9005, sort: 2 }),
  // Stored Full before Half: the file keeps the stored order, not the sizes' own order numbers.
  makeItem(4, 'Dal Fry', 'DF', { categoryId: 2, variants: [variant(41, 'Full', 22000, 2), variant(42, 'Half', 12000, 1)] }),
  makeItem(5, 'Water', '', { categoryId: null, price: 2000, taxRate: 0, sort: 5 }),
  makeItem(6, 'Kulfi', '', { categoryId: 77, price: 0, sort: 0 }),
  makeItem(7, 'ice cream', '', { categoryId: 77, price: 6000, sort: 0 }),
];

describe('menu export', () => {
  it('writes the menu in screen order, one row per size, as the CSV the import reads', () => {
    expect(csvText(menuCsvHeader, menuCsvRows(categories, items, 'en-IN'))).toBe(
      [
        'category,item,size,price,veg,gst,short_code,hsn',
        'Others,ice cream,,60,veg,5,,',
        'Others,Kulfi,,0,veg,5,,',
        'Others,Water,,20,veg,0,,',
        'Main Course,Dal Fry,Full,220,veg,5,DF,',
        'Main Course,Dal Fry,Half,120,veg,5,DF,',
        'Starters,Chicken Soup,,12.5,nonveg,12,CS,',
        'Starters,Aloo Tikki,,90.05,veg,5,,',
        'Starters,"Paneer Tikka, Dry",,260,veg,5,PT,996331',
      ].join('\n'),
    );
  });

  it.each([
    [26000, '260'],
    [1250, '12.5'],
    [9005, '90.05'],
    [99, '0.99'],
    [10, '0.1'],
    [0, '0'],
  ])('writes %i paise as "%s"', (paise, text) => {
    expect(priceText(paise)).toBe(text);
  });

  it('reads back through the import as the same menu', () => {
    const parsed = parseMenuCsv(csvText(menuCsvHeader, menuCsvRows(categories, items, 'en-IN')));
    expect(parsed.fileErrors).toEqual([]);
    expect(parsed.rows.map((row) => row.errors)).toEqual(parsed.rows.map(() => []));
    const want: ImportRow[] = [
      { category: 'Others', item: 'ice cream', size: '', price: 6000, isVeg: true, taxRate: 5, shortCode: '', hsn: '' },
      { category: 'Others', item: 'Kulfi', size: '', price: 0, isVeg: true, taxRate: 5, shortCode: '', hsn: '' },
      { category: 'Others', item: 'Water', size: '', price: 2000, isVeg: true, taxRate: 0, shortCode: '', hsn: '' },
      { category: 'Main Course', item: 'Dal Fry', size: 'Full', price: 22000, isVeg: true, taxRate: 5, shortCode: 'DF', hsn: '' },
      { category: 'Main Course', item: 'Dal Fry', size: 'Half', price: 12000, isVeg: true, taxRate: 5, shortCode: 'DF', hsn: '' },
      { category: 'Starters', item: 'Chicken Soup', size: '', price: 1250, isVeg: false, taxRate: 12, shortCode: 'CS', hsn: '' },
      { category: 'Starters', item: 'Aloo Tikki', size: '', price: 9005, isVeg: true, taxRate: 5, shortCode: '', hsn: '' },
      { category: 'Starters', item: 'Paneer Tikka, Dry', size: '', price: 26000, isVeg: true, taxRate: 5, shortCode: 'PT', hsn: '996331' },
    ];
    expect(importRowsOf(parsed.rows)).toEqual(want);
  });
});

describe('menu template', () => {
  it('is the header and the seven example rows', () => {
    expect(csvText(menuCsvHeader, menuTemplateRows)).toBe(
      [
        'category,item,size,price,veg,gst,short_code,hsn',
        'Starters,Paneer Tikka,,260,veg,5,PT,996331',
        'Starters,Chicken Lollipop,,300,nonveg,5,CL,',
        'Starters,Veg Manchurian,Half,140,veg,5,VM,',
        'Starters,Veg Manchurian,Full,240,veg,5,VM,',
        'Main Course,Paneer Butter Masala,,280,veg,5,PBM,',
        'Beverages,Mineral Water,500 ml,20,veg,5,,',
        'Beverages,Mineral Water,1 Ltr,30,veg,5,,',
      ].join('\n'),
    );
  });

  it('imports without errors or warnings', () => {
    const parsed = parseMenuCsv(csvText(menuCsvHeader, menuTemplateRows));
    expect(parsed.fileErrors).toEqual([]);
    expect(parsed.rows.flatMap((row) => [...row.errors, ...row.warnings])).toEqual([]);
    expect(parsed.rows).toHaveLength(7);
  });
});
