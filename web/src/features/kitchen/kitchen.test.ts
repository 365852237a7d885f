import { describe, expect, it } from 'vitest';
import { minutesSince } from '../../shared/dates';
import { marathi } from '../../shared/i18n/dictionary';
import { orderTypeLabels } from '../../shared/orders';
import {
  ageText,
  filterCounts,
  filterKots,
  isLate,
  kitchenFilters,
  nextSteps,
  quantityText,
  tabletAddress,
} from './kitchen';
import type { Kot, KotStatus } from '../../shared/records';

function kot(id: number, status: KotStatus, createdAt = '2025-03-01 12:00:00'): Kot {
  return { id, kotNo: id, orderId: id, orderType: 'dine_in', tableName: '4', waiterName: null, status, createdAt, items: [] };
}

describe('age of a ticket', () => {
  const now = new Date(2025, 2, 1, 12, 25).getTime();
  it.each<[KotStatus, boolean]>([
    ['new', true],
    ['preparing', true],
    ['ready', false],
  ])('25 minutes old and %s: highlighted %s', (status, late) => {
    const minutes = minutesSince(kot(1, status).createdAt, now);
    expect(ageText(minutes)).toBe('25m');
    expect(isLate(status, minutes)).toBe(late);
  });

  it('highlights from 20 minutes on, not before', () => {
    expect(isLate('preparing', 19)).toBe(false);
    expect(isLate('preparing', 20)).toBe(true);
  });
});

describe('filters', () => {
  const list = [kot(1, 'new'), kot(2, 'preparing'), kot(3, 'new'), kot(4, 'ready')];

  it('counts every filter, "All" counting every ticket', () => {
    expect(filterCounts(list)).toEqual({ all: 4, new: 2, preparing: 1, ready: 1 });
    expect(filterCounts([])).toEqual({ all: 0, new: 0, preparing: 0, ready: 0 });
  });

  it('shows the chosen status in the program\'s order', () => {
    expect(filterKots(list, 'new').map((k) => k.id)).toEqual([1, 3]);
    expect(filterKots(list, 'all').map((k) => k.id)).toEqual([1, 2, 3, 4]);
  });
});

describe('ticket lines and buttons', () => {
  it.each([
    [2, { text: '2×', cancelled: false }],
    [-3, { text: '✕3', cancelled: true }],
  ])('quantity %i', (qty, want) => {
    expect(quantityText(qty)).toEqual(want);
  });

  it.each<[KotStatus, Array<[string, KotStatus]>]>([
    ['new', [['Start', 'preparing'], ['Ready', 'ready']]],
    ['preparing', [['Ready', 'ready']]],
    ['ready', [['Served ✓', 'served']]],
    ['served', []],
  ])('%s', (status, want) => {
    expect(nextSteps(status).map((s) => [s.label, s.to])).toEqual(want);
  });
});

describe('kitchen tablet address', () => {
  it.each([
    [{ running: true, ip: '192.168.1.20', port: 8787, error: null, firewall: true }, 'http://192.168.1.20:8787/kds'],
    [{ running: false, ip: '192.168.1.20', port: null, error: 'port busy', firewall: null }, null],
    [{ running: true, ip: null, port: 8787 }, null],
    [null, null],
  ])('%j → %s', (info, want) => {
    expect(tabletAddress(info)).toBe(want);
  });
});

describe('wording', () => {
  it('every label shown through a table has its Marathi text', () => {
    const labels = [
      ...kitchenFilters.map((f) => f.label),
      ...(['new', 'preparing', 'ready'] as const).flatMap((s) => nextSteps(s).map((step) => step.label)),
      ...Object.values(orderTypeLabels),
    ];
    expect(labels.filter((label) => !marathi[label])).toEqual([]);
  });
});
