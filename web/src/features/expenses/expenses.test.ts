import { describe, expect, it } from 'vitest';
import { csvText } from '../../shared/csv';
import { expensesCsvHeader, expensesCsvRows, expenseTotals, monthStart } from './expenses';
import type { Expense } from '../../shared/records';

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

  it('exports one row per expense: rupees in the file, the mode as stored, a note that looks like a formula kept as text', () => {
    const rows = [
      expense({ amount: 120050, note: '2 cylinders, "big"' }),
      expense({ date: '2026-03-03', category: 'दूध', amount: 5, mode: 'bank', note: '=SUM(A1:A9)' }),
      expense({ amount: -1005 }),
    ];
    expect(csvText(expensesCsvHeader, expensesCsvRows(rows))).toBe(
      [
        'Date,Category,Amount,Mode,Note',
        '2026-03-02,Gas,1200.50,cash,"2 cylinders, ""big"""',
        "2026-03-03,दूध,0.05,bank,'=SUM(A1:A9)",
        '2026-03-02,Gas,-10.05,cash,',
      ].join('\n'),
    );
  });

  it('starts the period on the first of the month', () => {
    expect(monthStart('2026-03-31')).toBe('2026-03-01');
    expect(monthStart('2026-12-01')).toBe('2026-12-01');
  });
});
