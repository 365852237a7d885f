import { describe, expect, it } from 'vitest';
import { minutesSince } from '../../shared/dates';
import { marathi } from '../../shared/i18n/dictionary';
import { orderTypeLabels } from '../../shared/orders';
import {
  ageText,
  filterCounts,
  filterKots,
  isLate,
  kCancelledWords,
  kitchenFilters,
  nextSteps,
  quantityText,
  tabletAddress,
  takenBackWords,
} from './kitchen';
import type { Kot, KotStatus } from '../../shared/records';

const dal = (qty: number) => ({ name: 'Dal Tadka', qty, note: '', printerId: null });

/** A ticket of a dish to make. */
function kot(id: number, status: KotStatus, createdAt = '2025-03-01 12:00:00'): Kot {
  return {
    id,
    kotNo: id,
    orderId: id,
    orderType: 'dine_in',
    tableName: '4',
    waiterName: null,
    status,
    createdAt,
    items: [dal(2)],
    cancelsOrder: false,
    takenBackFrom: [],
    notice: false,
  };
}

/** The ticket a cancel wrote to take an order's dishes back, in the state the kitchen left it. */
const takeBack = (id: number, status: KotStatus = 'new'): Kot => ({ ...kot(id, status), items: [dal(-2)], cancelsOrder: true, notice: true });
/** A guest's change of mind: one dish taken back off KOT #1, which already shows one fewer. */
const lessened = (id: number, status: KotStatus = 'new'): Kot => ({ ...kot(id, status), items: [dal(-1)], takenBackFrom: [1], notice: true });

describe('age of a ticket', () => {
  const now = new Date(2025, 2, 1, 12, 25).getTime();
  it.each<[KotStatus, boolean]>([
    ['new', true],
    ['preparing', true],
    ['ready', false],
  ])('25 minutes old and %s: highlighted %s', (status, late) => {
    const ticket = kot(1, status);
    const minutes = minutesSince(ticket.createdAt, now);
    expect(ageText(minutes)).toBe('25m');
    expect(isLate(ticket, minutes)).toBe(late);
  });

  it('highlights from 20 minutes on, not before', () => {
    expect(isLate(kot(1, 'preparing'), 19)).toBe(false);
    expect(isLate(kot(1, 'preparing'), 20)).toBe(true);
  });

  it('never highlights a cancelled order\'s ticket: nothing on it is to be made', () => {
    expect(isLate(takeBack(1), 45)).toBe(false);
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

  // Whoever works a filter must see that an order is off; yet it is no work of any state.
  it.each<[string, KotStatus, (id: number, status: KotStatus) => Kot]>([
    ['a cancelled order\'s ticket, untouched', 'new', takeBack],
    ['a cancelled order\'s ticket, started on an older kitchen page', 'preparing', takeBack],
    ['a take-back', 'new', lessened],
    ['a take-back started on an older kitchen page', 'preparing', lessened],
  ])('%s shows under every filter and counts as no work', (_, status, notice) => {
    const board = [...list, notice(5, status)];
    expect(filterCounts(board)).toEqual({ all: 5, new: 2, preparing: 1, ready: 1 });
    for (const filter of kitchenFilters) expect(filterKots(board, filter.id).map((k) => k.id)).toContain(5);
    expect(filterKots(board, 'ready').map((k) => k.id)).toEqual([4, 5]);
  });

  // The list says which tickets are notices, by the rule the header counts by; the screen works it out no more.
  it('takes the list\'s word for what is a notice', () => {
    const mixed: Kot = { ...kot(6, 'new'), items: [dal(1), { ...dal(-1), name: 'Veg Crispy' }], takenBackFrom: [1] };
    expect(filterCounts([mixed, { ...mixed, id: 7, notice: true }])).toEqual({ all: 2, new: 1, preparing: 0, ready: 0 });
    expect(nextSteps({ ...mixed, notice: true }).map((s) => s.label)).toEqual(['Got it']);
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
    expect(nextSteps(kot(1, status)).map((s) => [s.label, s.to])).toEqual(want);
  });

  // Acknowledged by the one state that takes a ticket off the kitchen's list.
  it.each<KotStatus>(['new', 'preparing', 'ready'])("a notice, %s, has one button that clears it", (status) => {
    for (const notice of [takeBack(1, status), lessened(1, status)]) {
      expect(nextSteps(notice).map((s) => [s.label, s.to])).toEqual([['Got it', 'served']]);
    }
    expect(isLate(lessened(1, status), 45)).toBe(false);
  });

  it.each<[number[], string]>([
    [[1], 'Taken back from KOT #1'],
    [[3, 12], 'Taken back from KOT #3, #12'],
    [[], 'Taken back: do not make'],
  ])('a take-back names the tickets its dishes came off: %j', (from, want) => {
    expect(takenBackWords({ takenBackFrom: from })).toBe(want);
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
      ...(['new', 'preparing', 'ready'] as const).flatMap((s) => [kot(1, s), takeBack(1, s)].flatMap((k) => nextSteps(k).map((step) => step.label))),
      kCancelledWords,
      'Taken back from KOT #{list}',
      'Taken back: do not make',
      ...Object.values(orderTypeLabels),
    ];
    expect(labels.filter((label) => !marathi[label])).toEqual([]);
  });
});
