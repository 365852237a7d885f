// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { csvMoney, csvText, saveCsv } from './csv';
import { domRoot, stubCommands } from './testing';

domRoot();

describe('csvText', () => {
  it.each<[string, unknown, string]>([
    ['null', null, ''],
    ['missing', undefined, ''],
    ['a number, negative', -12.5, '-12.5'],
    ['plain text', 'Dal Fry', 'Dal Fry'],
    ['Devanagari', 'पनीर टिक्का', 'पनीर टिक्का'],
    ['a formula', '=SUM(A1:A9)', "'=SUM(A1:A9)"],
    ['a plus', '+91 98220', "'+91 98220"],
    ['an at sign', '@cmd', "'@cmd"],
    ['a tab first', '\tx', "'\tx"],
    ['a minus before letters', '-2 Roti', "'-2 Roti"],
    ['a negative number as text', '-150', '-150'],
    ['a negative decimal as text', '-150.25', '-150.25'],
    ['a comma', 'Milk, 20 l', '"Milk, 20 l"'],
    ['a quote', 'The "Special"', '"The ""Special"""'],
    ['a line feed', 'two\nlines', '"two\nlines"'],
    ['a carriage return inside', 'two\rlines', '"two\rlines"'],
    ['a carriage return first', '\r=1', '"\'\r=1"'],
    ['a formula with a comma', '=A1,B1', '"\'=A1,B1"'],
  ])('writes %s', (_, cell, written) => {
    expect(csvText(['x'], [[cell as string]])).toBe(`x\n${written}`);
  });

  it('joins cells with commas and rows with line feeds, none after the last', () => {
    expect(csvText(['Item', 'Qty'], [['Tea', 2], ['Coffee', 1]])).toBe('Item,Qty\nTea,2\nCoffee,1');
    expect(csvText(['Item', 'Qty'], [])).toBe('Item,Qty');
  });
});

describe('csvMoney', () => {
  it.each([
    [0, '0.00'],
    [5, '0.05'],
    [123450, '1234.50'],
    [12345678901, '123456789.01'],
    [-40, '-0.40'],
    [-123456, '-1234.56'],
  ])('writes %i paise as %s', (paise, text) => {
    expect(csvMoney(paise)).toBe(text);
  });
});

describe('saveCsv', () => {
  it.each([
    ['item-sales-2026-03-01-to-2026-03-02', 'item-sales-2026-03-01-to-2026-03-02.csv'],
    ['dues.csv', 'dues.csv'],
  ])('saves %s as %s and answers the path', async (name, fileName) => {
    const sent: unknown[] = [];
    stubCommands((command, args) => {
      sent.push([command, args]);
      return `/home/owner/Documents/Lumvaro Exports/${String(args.fileName)}`;
    });
    await expect(saveCsv(name, ['Item'], [['Tea']])).resolves.toBe(`/home/owner/Documents/Lumvaro Exports/${fileName}`);
    expect(sent).toEqual([['save_export', { fileName, content: 'Item\nTea' }]]);
  });
});
