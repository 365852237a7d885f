import { describe, expect, it } from 'vitest';
import { makeTable } from '../../shared/fixtures';
import { marathi } from '../../shared/i18n/dictionary';
import { tableStateLabels } from '../../shared/tableState';
import {
  areaSections,
  chosenArea,
  customerText,
  elapsedText,
  kAllAreas,
  legend,
  occupiedCount,
  tileFacts,
} from './floor';
import type { TableStatus } from '../../shared/records';

const table = (id: number, areaId: number, more: Partial<TableStatus> = {}) => makeTable(id, { areaId, ...more });

const running = (id: number, more: Partial<TableStatus> = {}) =>
  table(id, 1, { orderId: 100 + id, status: 'running', orderCount: 1, total: 50000, startedAt: '2025-03-01 12:00:00', ...more });

describe('time since the order started', () => {
  it.each([
    [0, '0m'],
    [59, '59m'],
    [60, '1h 00m'],
    [75, '1h 15m'],
    [605, '10h 05m'],
  ])('%i minutes → %s', (minutes, want) => {
    expect(elapsedText(minutes)).toBe(want);
  });

  it('goes through the translation with its parts', () => {
    const seen: unknown[] = [];
    elapsedText(75, (text, values) => {
      seen.push([text, values]);
      return text;
    });
    expect(seen).toEqual([['{h}h {m}m', { h: 1, m: '15' }]]);
  });
});

describe('legend', () => {
  const rows = [
    table(1, 1),
    table(2, 1),
    running(3),
    running(4, { pendingKot: true }),
    running(5, { status: 'printed', pendingKot: true }),
  ];
  const shown = (list: ReturnType<typeof legend>) => list.map((e) => `${e.label} ${e.count}`);

  it('with the KOT system on, unsent lines count as "KOT pending"; no booking, no "Reserved"', () => {
    expect(shown(legend(rows, true))).toEqual(['Available 2', 'Running 1', 'KOT pending 1', 'Bill printed 1']);
  });

  it('with the KOT system off the same table is running and the KOT entry is gone', () => {
    expect(shown(legend(rows, false))).toEqual(['Available 2', 'Running 2', 'Bill printed 1']);
  });

  it('"Reserved" appears after "Available" once a table is booked', () => {
    const booked = [...rows, table(6, 1, { reservation: 'Mehta 20:30' })];
    expect(shown(legend(booked, true))).toEqual(['Available 2', 'Reserved 1', 'Running 1', 'KOT pending 1', 'Bill printed 1']);
  });

  it('the occupied count takes every table with an open order', () => {
    expect(occupiedCount(rows)).toBe(3);
    expect(occupiedCount([])).toBe(0);
  });
});

describe('areas', () => {
  const areas = [
    { id: 1, name: 'Ground' },
    { id: 2, name: 'Roof' },
  ];
  const rows = [table(1, 1), table(2, 2), table(3, 1)];

  it('"All" shows every area with its own tables in the program\'s order', () => {
    const sections = areaSections(areas, rows, kAllAreas);
    expect(sections.map((s) => [s.area.name, s.tables.map((t) => t.id)])).toEqual([
      ['Ground', [1, 3]],
      ['Roof', [2]],
    ]);
  });

  it('a chosen area shows only its own section; an area without tables is kept', () => {
    expect(areaSections(areas, rows, '2').map((s) => s.area.name)).toEqual(['Roof']);
    expect(areaSections([...areas, { id: 3, name: 'Garden' }], rows, '3')).toEqual([{ area: { id: 3, name: 'Garden' }, tables: [] }]);
  });

  it('an area deleted meanwhile falls back to all', () => {
    expect(areaSections(areas, rows, '9')).toHaveLength(2);
    expect(chosenArea(areas, '9')).toBe(kAllAreas);
    expect(chosenArea(areas, '2')).toBe('2');
  });
});

describe('table tile', () => {
  const now = new Date(2025, 2, 1, 13, 15).getTime();

  it('after a split: the number of bills, the summed total and the time of the first order', () => {
    const facts = tileFacts(running(7, { orderCount: 2, total: 125050 }), true, now);
    expect(facts).toMatchObject({ state: 'running', bills: 2, total: 125050, minutes: 75 });
  });

  it('one bill shows no bill count; a free table shows its seats, no total and no time', () => {
    expect(tileFacts(running(7), true, now).bills).toBeNull();
    expect(tileFacts(table(8, 1), true, now)).toEqual({
      state: 'blank',
      hasOrder: false,
      bills: null,
      minutes: null,
      total: null,
      reservation: null,
    });
  });

  it('a booking shows only on a free table', () => {
    expect(tileFacts(table(9, 1, { reservation: 'Rao 19:00' }), true, now).reservation).toBe('Rao 19:00');
    expect(tileFacts(running(9, { reservation: 'Rao 19:00' }), true, now)).toMatchObject({ state: 'running', reservation: null });
  });
});

describe('pick-up and delivery entries', () => {
  it.each([
    [{ customerName: 'Asha', customerPhone: '98200' }, 'Asha'],
    [{ customerName: '  ', customerPhone: '98200' }, '98200'],
    [{ customerName: '', customerPhone: '' }, 'Walk-in'],
  ])('%j → %s', (order, want) => {
    expect(customerText(order)).toBe(want);
  });
});

describe('wording', () => {
  it('every table state has its Marathi text', () => {
    expect(Object.values(tableStateLabels).filter((label) => !marathi[label])).toEqual([]);
  });
});
