import { describe, expect, it } from 'vitest';
import { expensesCsv, expenseTotals, fileMoney, monthStart, type Expense } from './expenses';

function expense(over: Partial<Expense>): Expense {
  return { id: 1, date: '2026-03-02', category: 'Gas', amount: 0, mode: 'cash', note: '', userId: null, ...over };
}

describe('expenses', () => {
  it('totals every listed expense and shows the listed categories that were spent on, the first four', () => {
    const rows = [
      expense({ category: 'Gas', amount: 120050 }),
      expense({ category: 'Milk', amount: 5000 }),
      expense({ category: 'Gas', amount: 1000 }),
      expense({ category: 'Removed', amount: 700 }),
      expense({ category: 'Rent', amount: 900 }),
      expense({ category: 'Bank fees', amount: 100 }),
    ];
    const totals = expenseTotals(rows, ['Rent', 'Salary', 'Gas', 'Milk', 'Bank fees']);
    expect(totals.total).toBe(127750);
    expect(totals.cards).toEqual([
      { category: 'Rent', amount: 900 },
      { category: 'Gas', amount: 121050 },
      { category: 'Milk', amount: 5000 },
      { category: 'Bank fees', amount: 100 },
    ]);
    expect(expenseTotals([], ['Other'])).toEqual({ total: 0, cards: [] });
  });

  it('writes the CSV with file money, quoting only what needs it', () => {
    const rows = [
      expense({ amount: 120050, note: '2 cylinders, "big"' }),
      expense({ date: '2026-03-03', category: 'दूध', amount: 5, mode: 'bank', note: 'line\nbreak' }),
    ];
    expect(expensesCsv(rows)).toBe(
      'Date,Category,Amount,Mode,Note\r\n' +
        '2026-03-02,Gas,1200.50,cash,"2 cylinders, ""big"""\r\n' +
        '2026-03-03,दूध,0.05,bank,"line\nbreak"\r\n',
    );
    const money: Array<[number, string]> = [
      [0, '0.00'],
      [123456789, '1234567.89'],
      [-1005, '-10.05'],
    ];
    for (const [paise, want] of money) expect(fileMoney(paise)).toBe(want);
  });

  it('starts the period on the first of the month', () => {
    expect(monthStart('2026-03-31')).toBe('2026-03-01');
    expect(monthStart('2026-12-01')).toBe('2026-12-01');
  });
});
