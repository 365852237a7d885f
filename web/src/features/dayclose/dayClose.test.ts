import { describe, expect, it } from 'vitest';
import { dayCloseLines } from '../../shared/print/layouts';
import { payModeLabels } from '../../shared/orders';
import { settingList } from '../../shared/settingList';
import {
  balanceOf,
  closedDay,
  countReducer,
  countedCash,
  dayFigures,
  expectedCash,
  modeText,
  type Count,
  type CountAction,
} from './dayClose';
import type { DayClose, DaySummary } from '../../shared/records';

function summary(over: Partial<DaySummary> = {}): DaySummary {
  return {
    date: '2026-03-02',
    bills: 0,
    totalSales: 0,
    byMode: [],
    cashSales: 0,
    cashDueReceived: 0,
    cashExpenses: 0,
    cashIn: 0,
    cashOut: 0,
    openOrders: 0,
    lastCounted: 0,
    closed: null,
    afterClose: null,
    ...over,
  };
}

const busyDay = summary({ cashSales: 500000, cashDueReceived: 50000, cashIn: 20000, cashExpenses: 30000, cashOut: 10000 });

function counted(actions: CountAction[]): number {
  const count = actions.reduce<Count>(countReducer, { notes: {}, typed: '' });
  return countedCash(count.notes, count.typed);
}

describe('the drawer count', () => {
  it('counts notes, lets a typed total override them, and a later note count clears the total', () => {
    const notes: CountAction[] = [
      { kind: 'note', note: 500, value: '2' },
      { kind: 'note', note: 10, value: '3' },
    ];
    const cases: Array<[string, CountAction[], number]> = [
      ['two 500s and three 10s', notes, 103000],
      ['a typed total overrides', [...notes, { kind: 'typed', value: '999.5' }], 99950],
      ['a note count again clears the typed total', [...notes, { kind: 'typed', value: '999.5' }, { kind: 'note', note: 1, value: '4' }], 103400],
      ['a count that is not a number counts 0', [{ kind: 'note', note: 100, value: 'abc' }, { kind: 'note', note: 50, value: '1' }], 5000],
      ['half a note counts 0', [{ kind: 'note', note: 100, value: '1.5' }], 0],
      ['a blank typed total leaves the notes', [...notes, { kind: 'typed', value: '  ' }], 103000],
      ['nothing counted', [], 0],
    ];
    for (const [what, actions, want] of cases) expect(counted(actions), what).toBe(want);
  });
});

describe('the reconciliation', () => {
  it('expects opening plus cash in less cash out, and names the difference', () => {
    const expected = expectedCash(100000, busyDay);
    expect(expected).toBe(630000);
    const cases: Array<[number, string]> = [
      [625000, 'short'],
      [630000, 'matches'],
      [630001, 'excess'],
    ];
    for (const [count, want] of cases) expect(balanceOf(count - expected), String(count)).toBe(want);
    expect(expectedCash(0, summary())).toBe(0);
  });

  it('prints what the screen shows, except that an even count prints as Excess 0.00', () => {
    const settings = { paper_width: '48', restaurant_name: 'Test' };
    const lastLine = (count: number) =>
      dayCloseLines(busyDay, 100000, 630000, count, 'Asha', settings)
        .map((line) => line.text)
        .filter((text) => /^(Short|Excess)/.test(text));
    expect(lastLine(625000)).toEqual([expect.stringMatching(/^Short\s+50\.00$/)]);
    expect(lastLine(630000)).toEqual([expect.stringMatching(/^Excess\s+0\.00$/)]);
  });

  it("reprints a close with the figures it kept, whatever was settled after it; one kept without them prints what it has", () => {
    const settings = { paper_width: '48', restaurant_name: 'Test' };
    const atClose = summary({ bills: 3, totalSales: 900000, byMode: [{ mode: 'cash', bills: 3, amount: 900000 }], cashSales: 900000 });
    const stored: DayClose = {
      id: 4, businessDate: '2026-03-02', openingCash: 100000, expectedCash: 1000000, countedCash: 997100, difference: -2900,
      totalSales: 900000, note: '', userId: 1, closedAt: '2026-03-02 23:10:00', userName: 'Asha', figures: dayFigures(atClose),
    };
    const slip = (close: DayClose) =>
      dayCloseLines(closedDay(close), close.openingCash, close.expectedCash, close.countedCash, 'Asha', settings).map((line) => line.text);
    const atCloseSlip = dayCloseLines(atClose, 100000, 1000000, 997100, 'Asha', settings).map((line) => line.text);
    expect(slip(stored)).toEqual(atCloseSlip);
    expect(atCloseSlip).toContainEqual(expect.stringMatching(/^Bills settled\s+3$/));
    expect(atCloseSlip).toContainEqual(expect.stringMatching(/^\+ Cash sales\s+9,000\.00$/));

    const kept = slip({ ...stored, figures: null });
    expect(kept.filter((text) => /Bills settled|Cash sales|Dues|Cash expenses|Cash \(/.test(text))).toEqual([]);
    for (const want of [/^Total sales\s+9,000\.00$/, /^Opening cash\s+1,000\.00$/, /^Expected in drawer\s+10,000\.00$/, /^Short\s+29\.00$/]) {
      expect(kept).toContainEqual(expect.stringMatching(want));
    }
  });

  it('labels payment modes, with unlabelled ones in capitals', () => {
    const cases: Array<[string, string]> = [
      ['cash', 'Cash'],
      ['part', 'Part'],
      ['credit', 'CREDIT'],
      ['nc', 'NC'],
    ];
    for (const [mode, want] of cases) expect(modeText(mode, payModeLabels)).toBe(want);
  });
});

describe('list settings', () => {
  it('trims entries, drops empty ones, and falls back to Other', () => {
    const cases: Array<[string | undefined, string[]]> = [
      [' Change , Owner,, Bank ', ['Change', 'Owner', 'Bank']],
      ['', ['Other']],
      [' , ,', ['Other']],
      [undefined, ['Other']],
    ];
    for (const [value, want] of cases) expect(settingList(value)).toEqual(want);
  });
});
