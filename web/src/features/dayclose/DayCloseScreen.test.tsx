// @vitest-environment jsdom
import { getByText, queryByRole, queryByText } from '@testing-library/dom';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { DayClose, DayFigures, DaySummary, User } from '../../shared/records';
import { formatMoney } from '../../shared/money';
import { SessionContext } from '../../shared/session';
import { domRoot, refusal, settle, stubCommands, testSession, typeInto, type CommandArgs } from '../../shared/testing';
import { button, clickAndSettle, field, isOff, region } from '../../shared/testQueries';
import { DayCloseScreen } from './DayCloseScreen';
import { dayFigures } from './dayClose';

const owner: User = { id: 1, name: 'Owner', role: 'owner', active: 1, permissions: '' };

/**
 * An evening as the counter read it: two cash bills and a UPI one, a service
 * charge and a discount inside the totals, a gas expense and a pay-out to the
 * milk vendor, ₹1,000 left in the drawer by yesterday's close.
 */
const evening: DaySummary = {
  date: '2026-03-03',
  bills: 3,
  totalSales: 482500,
  byMode: [
    { mode: 'upi', bills: 1, amount: 267100 },
    { mode: 'cash', bills: 2, amount: 215400 },
  ],
  cashSales: 215400,
  cashDueReceived: 0,
  cashExpenses: 25000,
  cashIn: 0,
  cashOut: 12050,
  openOrders: 0,
  lastCounted: 100000,
  closed: null,
  afterClose: null,
};
// Opening 1,000.00 + cash sales 2,154.00 - expense 250.00 - pay-out 120.50.
const eveningExpected = 278350;

/** A cash bill of ₹336 settled at the other counter while the drawer is counted. */
const withLateBill: DaySummary = {
  ...evening,
  bills: 4,
  totalSales: 516100,
  byMode: [
    { mode: 'upi', bills: 1, amount: 267100 },
    { mode: 'cash', bills: 3, amount: 249000 },
  ],
  cashSales: 249000,
};

let day: DaySummary;
let closes: DayClose[];
let calls: Array<[string, CommandArgs]>;
const dom = domRoot();

beforeEach(() => {
  day = evening;
  closes = [];
  calls = [];
  // The slip goes to the system's print dialog, which a test has no use for.
  vi.stubGlobal('print', () => {});
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'day_summary') return day;
    if (command === 'list_day_closes') return closes;
    if (command === 'get_settings') return { printer_type: 'dialog' };
    if (command === 'close_day') {
      // The program refuses a close whose figures no longer match the day.
      const sent = args as { figures: DayFigures; totalSales: number };
      if (JSON.stringify(sent.figures) !== JSON.stringify(dayFigures(day)) || sent.totalSales !== day.totalSales) {
        return refusal("The day's figures changed while the drawer was counted.", 'conflict');
      }
      return null;
    }
    if (command === 'crud_list') return [];
    return null;
  });
});

const sent = (command: string) => calls.filter(([c]) => c === command).map(([, args]) => args);

async function mount() {
  await dom.render(
    <SessionContext.Provider value={testSession(owner)}>
      <DayCloseScreen />
    </SessionContext.Provider>,
  );
  await settle();
}

/** The amount on a row of the reconciliation, found by its label. */
const row = (label: string | RegExp) =>
  getByText(region('Reconciliation'), label, { selector: 'dt' }).nextElementSibling?.textContent ?? '';

const alertText = () => queryByRole(dom.container, 'alert')?.textContent ?? null;

describe('a close refused because the day changed while the drawer was counted', () => {
  const cases: Array<[string, DaySummary, string, number]> = [
    [
      'a bill settled meanwhile',
      withLateBill,
      '1 more bill was settled while the drawer was counted: ₹336.00. The figures are read again: check the count and close the day again.',
      eveningExpected + 33600,
    ],
    [
      'only an expense added meanwhile',
      { ...evening, cashExpenses: 30000 },
      "The day's figures changed while the drawer was counted. They are read again: check the count and close the day again.",
      eveningExpected - 5000,
    ],
  ];
  it.each(cases)('reads the figures again and says what came in: %s', async (_what, later, told, expected) => {
    await mount();
    expect(row('Expected in drawer')).toBe('₹2,783.50');
    await typeInto(field('Or enter the total counted (₹)'), '3119.5');
    day = later;
    await clickAndSettle(button('Close day & print'));

    expect(sent('close_day')).toHaveLength(1);
    expect(alertText()).toBe(told);
    // The figures stand as the day does now; the count is kept to be checked against them.
    expect(field('Or enter the total counted (₹)').value).toBe('3119.5');
    expect(row('Expected in drawer')).toBe(formatMoney(expected));
    expect(row('Counted')).toBe('₹3,119.50');

    // Closed again, the close holds the figures the screen now shows, and the notice is done.
    await clickAndSettle(button('Close day & print'));
    const [, again] = sent('close_day');
    expect(again).toMatchObject({ expectedCash: expected, countedCash: 311950, totalSales: later.totalSales, figures: dayFigures(later) });
    expect(queryByText(dom.container, told)).toBeNull();
  });
});

describe('a day already closed', () => {
  // Closed at 23:10 with ₹50 short; a ₹336 cash bill was settled after the close.
  const stored: DayClose = {
    id: 9,
    businessDate: '2026-03-03',
    openingCash: 100000,
    expectedCash: eveningExpected,
    countedCash: eveningExpected - 5000,
    difference: -5000,
    totalSales: evening.totalSales,
    note: 'coins missing',
    userId: 1,
    closedAt: '2026-03-03 23:10:00',
    userName: 'Owner',
    figures: dayFigures(evening),
  };

  it('shows the close as it was stored, not an empty count judged as short', async () => {
    day = { ...withLateBill, closed: stored, afterClose: { bills: 1, totalSales: 33600 } };
    closes = [stored];
    await mount();
    expect(row('+ Cash sales')).toBe('₹2,154.00');
    expect(row('Expected in drawer')).toBe('₹2,783.50');
    expect(row('Counted')).toBe('₹2,733.50');
    expect(row('Short')).toBe('₹50.00');
    // Pressing close with nothing counted stores nothing and says why.
    const close = button('Close day & print');
    expect(isOff(close)).toBe(true);
    await clickAndSettle(close);
    expect(sent('close_day')).toEqual([]);
    expect(alertText()).toBe('Count the drawer to close the day again.');

    // Counting again judges the count against the day as it stands now.
    await typeInto(field('Or enter the total counted (₹)'), '3119.5');
    expect(row('+ Cash sales')).toBe('₹2,490.00');
    expect(row('Expected in drawer')).toBe('₹3,119.50');
    expect(row('Matches')).toBe('');
    expect(isOff(button('Close day & print'))).toBe(false);
  });

  it('kept without its figures, shows what it has: no cash lines to add up', async () => {
    day = { ...evening, closed: { ...stored, figures: null }, afterClose: { bills: 0, totalSales: 0 } };
    closes = [day.closed!];
    await mount();
    expect(row('Expected in drawer')).toBe('₹2,783.50');
    expect(row('Counted')).toBe('₹2,733.50');
    expect(row('Short')).toBe('₹50.00');
    expect(() => row('+ Cash sales')).toThrow();
  });
});
