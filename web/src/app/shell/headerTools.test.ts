import { describe, expect, it } from 'vitest';
import { averageBill, backupAlert, chipRupees, groupHits, inboxAge, moveSelection, staffAlerts } from './headerTools';
import type { PinLockout, SearchHit } from '../../shared/records';

describe('header tools', () => {
  it('shows chip rupees with grouping and without a trailing .00', () => {
    const cases: Array<[number, boolean, string]> = [
      [1234500, false, '12,345'],
      [1234550, false, '12,345.50'],
      [0, false, '0'],
      [99, true, '₹0.99'],
      [12345600, true, '₹1,23,456'],
    ];
    for (const [paise, sign, want] of cases) expect(chipRupees(paise, sign)).toBe(want);
  });

  it('averages today’s bills to a whole paisa, 0 without bills', () => {
    const cases: Array<[number, number, number]> = [
      [0, 0, 0],
      [100000, 3, 33333],
      [100001, 2, 50001],
    ];
    for (const [todaySales, todayBills, want] of cases) expect(averageBill({ todaySales, todayBills })).toBe(want);
  });

  it('tells an inbox entry’s age in whole minutes and hours, rounded down', () => {
    const at = 1_000_000_000;
    const cases: Array<[number, string, number | undefined]> = [
      [59_999, 'just now', undefined],
      [60_000, '{n} min ago', 1],
      [59 * 60_000 + 59_999, '{n} min ago', 59],
      [60 * 60_000, '{n} h ago', 1],
      [3 * 3_600_000 - 1, '{n} h ago', 2],
      [-5_000, 'just now', undefined],
    ];
    for (const [after, text, n] of cases) expect(inboxAge(at, at + after), String(after)).toEqual(n === undefined ? { text } : { text, n });
  });

  it('warns owners and managers, never cashiers, of a missing or day-old backup', () => {
    const now = new Date(2026, 2, 3, 12, 0, 0).getTime();
    const cases: Array<[string, Parameters<typeof backupAlert>[0], string | null | undefined, ReturnType<typeof backupAlert>]> = [
      ['owner, 26 h 1 min', 'owner', '2026-03-02 09:59:00', { kind: 'old', time: '2026-03-02 09:59' }],
      ['manager, exactly 26 h', 'manager', '2026-03-02 10:00:00', null],
      ['owner, no backup yet', 'owner', '', { kind: 'none' }],
      ['cashier, 26 h 1 min', 'cashier', '2026-03-02 09:59:00', null],
      ['cashier, no backup', 'cashier', '', null],
      ['owner, status not known yet', 'owner', undefined, null],
      ['owner, unreadable time', 'owner', 'soon', null],
    ];
    for (const [what, role, last, want] of cases) expect(backupAlert(role, last, now), what).toEqual(want);
  });

  it('gives each staff member one alert of wrong PINs, and two who read alike their numbers', () => {
    const locked = (staffId: number, name: string): PinLockout => ({ holder: 'staff', staffId, name, seconds: 60, until: '', addresses: 0, letIn: true });
    const keyless: PinLockout = { holder: 'keyless', staffId: null, name: '', seconds: 60, until: '', addresses: 0, letIn: true };
    const cases: Array<[string, Parameters<typeof staffAlerts>[0], PinLockout[], Array<[number, string, boolean]>]> = [
      ['two names', [{ staffId: 4, name: 'Ravi' }, { staffId: 7, name: 'Meera' }], [], [[4, 'Ravi', false], [7, 'Meera', false]]],
      ['one name twice', [{ staffId: 4, name: 'Ravi' }, { staffId: 12, name: 'Ravi' }], [], [[4, 'Ravi #4', false], [12, 'Ravi #12', false]]],
      ['case and spaces read alike', [{ staffId: 4, name: 'Ravi' }, { staffId: 12, name: ' ravi' }], [], [[4, 'Ravi #4', false], [12, ' ravi #12', false]]],
      ['guessing and locked out: one alert with its wait', [{ staffId: 4, name: 'Ravi' }], [locked(4, 'Ravi')], [[4, 'Ravi', true]]],
      [
        'locked out only, after those guessing, told apart from one of the same name',
        [{ staffId: 4, name: 'Ravi' }],
        [keyless, locked(12, 'Ravi')],
        [[4, 'Ravi #4', false], [12, 'Ravi #12', true]],
      ],
      ['a member no longer on the list', [{ staffId: 9, name: '#9' }, { staffId: 4, name: 'Ravi' }], [], [[9, '#9', false], [4, 'Ravi', false]]],
      ['nobody', [], [keyless], []],
    ];
    for (const [what, guessing, lockouts, want] of cases) {
      const got = staffAlerts(guessing, lockouts);
      expect(got.map((alert) => [alert.staffId, alert.name, alert.lockout !== undefined]), what).toEqual(want);
      for (const alert of got) if (alert.lockout) expect(alert.lockout.staffId, what).toBe(alert.staffId);
    }
  });

  it('groups search hits by kind in a fixed order, and the arrows stop at either end', () => {
    const hit = (kind: SearchHit['kind'], id: number): SearchHit => ({ kind, id, title: `${kind} ${id}`, subtitle: '' });
    const answer = [hit('item', 1), hit('table', 2), hit('bill', 3), hit('table', 4)];
    expect(groupHits(answer).map((g) => [g.heading, g.hits.map((h) => h.index)])).toEqual([
      ['Running tables', [1, 3]],
      ['Bills', [2]],
      ['Menu items', [0]],
    ]);
    const moves: Array<[number, number, 'ArrowDown' | 'ArrowUp', number]> = [
      [0, 4, 'ArrowDown', 1],
      [3, 4, 'ArrowDown', 3],
      [0, 4, 'ArrowUp', 0],
      [2, 4, 'ArrowUp', 1],
      [0, 0, 'ArrowDown', 0],
    ];
    for (const [from, count, key, want] of moves) expect(moveSelection(from, count, key)).toBe(want);
  });
});
