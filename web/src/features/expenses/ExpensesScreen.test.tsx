// @vitest-environment jsdom
import { queryAllByRole } from '@testing-library/dom';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Expense, User } from '../../shared/records';
import { SessionContext } from '../../shared/session';
import { domRoot, settle, stubCommands, testSession, type CommandArgs } from '../../shared/testing';
import { button, click, dialogNamed, field } from '../../shared/testQueries';
import { ExpensesScreen } from './ExpensesScreen';

const owner: User = { id: 1, name: 'Owner', role: 'owner', active: 1, permissions: '' };
let calls: Array<[string, CommandArgs]>;
const dom = domRoot();

beforeEach(() => {
  calls = [];
  const expenses: Expense[] = [
    { id: 3, date: '2025-01-10', category: 'Gas', amount: 30000, mode: 'cash', note: '2 cylinders', userId: 1 },
    { id: 4, date: '2025-01-11', category: 'Gas', amount: 15000, mode: 'upi', note: '', userId: 1 },
  ];
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'crud_list') return expenses;
    if (command === 'get_settings') return { expense_categories: 'Gas,Milk' };
    return null;
  });
});

const sent = (command: string) => calls.filter(([c]) => c === command).map(([, args]) => args);

async function mount() {
  await dom.render(
    <SessionContext.Provider value={testSession(owner)}>
      <ExpensesScreen />
    </SessionContext.Provider>,
  );
  await settle();
}

describe('the expenses list', () => {
  it('an expense opens from its category, named so that two of one kind are told apart', async () => {
    await mount();
    await click(button('Edit expense Gas, ₹150.00, 2025-01-11'));
    await settle();
    expect(field('Amount (₹)', dialogNamed('Edit expense')).value).toBe('150');
  });

  it('deleting an expense deletes it and opens nothing', async () => {
    await mount();
    await click(button('Delete', queryAllByRole(document.body, 'row')[1]));
    await settle();
    expect(sent('crud_delete')).toEqual([{ table: 'expenses', id: 3, userId: 1 }]);
    expect(queryAllByRole(document.body, 'dialog')).toEqual([]);
  });
});
