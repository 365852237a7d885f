import { describe, expect, it } from 'vitest';
import { areaDraft, areaToSave, markupText, tableDraft, tableToSave } from './tableSetup';
import type { DiningTable } from '../../shared/records';

const table = (id: number, areaId: number): DiningTable => ({ id, areaId, name: `T${id}`, seats: 2, sort: id });

describe('table setup rules', () => {
  it.each([
    ['flat 10 rupees', 'flat', 10, '+₹10'],
    ['percent 5', 'percent', 5, '+5%'],
    ['a fraction stays as typed', 'percent', 2.5, '+2.5%'],
    ['zero is the menu price', 'flat', 0, null],
    ['zero percent too', 'percent', 0, null],
  ] as const)('badge: %s', (_, markupType, markupValue, want) => {
    expect(markupText({ markupType, markupValue })).toBe(want);
  });

  it('a new area goes last at menu price; a new table follows the tables of its own area with four seats', () => {
    expect(areaDraft(undefined, 2)).toEqual({ id: 0, name: '', sort: '2', markupType: 'flat', markupValue: '0' });
    const tables = [table(1, 7), table(2, 7), table(3, 8), table(4, 7)];
    expect(tableDraft(undefined, 7, tables)).toEqual({ id: 0, areaId: 7, name: '', seats: '4', sort: '3' });
    expect(tableDraft(undefined, 9, tables).sort).toBe('0');
  });

  it('an area saves trimmed, and not while blank or below the menu price', () => {
    const draft = { id: 3, name: '  Garden ', sort: '1', markupType: 'percent' as const, markupValue: '5' };
    expect(areaToSave(draft)).toEqual({ id: 3, name: 'Garden', sort: 1, markupType: 'percent', markupValue: 5 });
    expect(areaToSave({ ...draft, id: 0 })).not.toHaveProperty('id');
    for (const change of [{ name: '   ' }, { markupValue: '-1' }, { markupValue: '' }, { sort: '1.5' }, { sort: 'x' }]) {
      expect(areaToSave({ ...draft, ...change }), JSON.stringify(change)).toBeNull();
    }
  });

  it('a table saves trimmed, and not while blank or without a seat', () => {
    const draft = { id: 0, areaId: 2, name: ' T9 ', seats: '6', sort: '0' };
    // A new table goes without an id: the program would update a row 0 and store nothing.
    expect(tableToSave(draft)).toStrictEqual({ areaId: 2, name: 'T9', seats: 6, sort: 0 });
    expect(tableToSave({ ...draft, id: 5 })?.id).toBe(5);
    for (const change of [{ name: '' }, { seats: '0' }, { seats: '' }, { seats: '2.5' }, { sort: '' }]) {
      expect(tableToSave({ ...draft, ...change }), JSON.stringify(change)).toBeNull();
    }
  });
});
