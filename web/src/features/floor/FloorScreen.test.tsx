// @vitest-environment jsdom
import { queryByRole } from '@testing-library/dom';
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { makeTable } from '../../shared/fixtures';
import { NavigationContext, type View } from '../../shared/navigation';
import { domRoot, stubCommands } from '../../shared/testing';
import { buttons, button, maybeButton } from '../../shared/testQueries';
import { FloorScreen } from './FloorScreen';
import type { TableStatus } from '../../shared/records';

const table = (id: number, name: string, more: Partial<TableStatus> = {}) => makeTable(id, { name, ...more });

// Table "1" was split into two bills: the program sums both totals and names the lower order.
const splitTable = table(1, '1', { orderId: 11, status: 'running', total: 125050, orderCount: 2, startedAt: '2025-03-01 12:00:00' });
const floor = [splitTable, table(2, '10'), table(3, '11')];

let tableAnswers: Array<Promise<TableStatus[]>> = [];
let navigate: ReturnType<typeof vi.fn<(view: View) => void>>;
const dom = domRoot();

beforeEach(() => {
  tableAnswers = [];
  navigate = vi.fn<(view: View) => void>();
  stubCommands(async (command) => {
    if (command === 'get_settings') return { kot_enabled: '1', captain_enabled: '0' };
    if (command === 'list_areas') return [{ id: 1, name: 'Ground', sort: 0, markupType: 'flat', markupValue: 0 }];
    if (command === 'open_orders') return [];
    if (command === 'table_status') return await (tableAnswers.shift() ?? Promise.resolve(floor));
    return [];
  });
});

async function mount() {
  await dom.render(
    <EventHubProvider>
      <NavigationContext.Provider value={{ navigate, lockScreen: () => {} }}>
        <FloorScreen />
      </NavigationContext.Provider>
    </EventHubProvider>,
  );
}

/** The table tiles: each is a button whose name starts with the table's name. */
const kTile = /^\d+ /;
const tiles = () => buttons(kTile);
const tileNamed = (name: string) => maybeButton(new RegExp(`^${name} `));

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('floor screen', () => {
  it('a split table shows its two bills with the summed total and opens its first order', async () => {
    await mount();
    const tile = tileNamed('1')!;
    expect(tile.textContent).toContain('2 bills');
    expect(tile.textContent).toContain('₹1,250.50');
    expect(tile.getAttribute('title')).toBe('1 · Running');
    expect(dom.container.querySelector('.floor-occupancy')?.textContent).toContain('1 of 3 tables occupied');
    act(() => tile.click());
    expect(navigate).toHaveBeenCalledWith({ page: 'billing', tableId: 1, tableName: '1', orderId: 11 });
  });

  it('typing "1" and Enter opens table "1", not "10" or "11"', async () => {
    await mount();
    for (const key of ['1', 'Enter']) await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key })));
    expect(navigate).toHaveBeenCalledTimes(1);
    expect(navigate).toHaveBeenCalledWith({ page: 'billing', tableId: 1, tableName: '1', orderId: 11 });
  });

  it('an older answer arriving after a newer one does not bring back the old tables', async () => {
    const first = deferred<TableStatus[]>();
    const second = deferred<TableStatus[]>();
    tableAnswers = [first.promise, second.promise];
    await mount();
    // The bill of table "1" was settled meanwhile; the Refresh load learns it first.
    await act(async () => button('Refresh').click());
    await act(async () => second.resolve([table(1, '1'), table(2, '10'), table(3, '11')]));
    expect(tileNamed('1')?.getAttribute('title')).toBe('1 · Available');
    await act(async () => first.resolve(floor));
    expect(tileNamed('1')?.getAttribute('title')).toBe('1 · Available');
    expect(tiles()).toHaveLength(3);
  });

  it('the calculator opens from the toolbar and takes the keyboard; Esc closes it', async () => {
    await mount();
    act(() => button('Calculator').click());
    const press = (key: string) =>
      act(() => {
        const target = document.activeElement ?? document.body;
        target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      });
    for (const key of ['2', '0', '0', '+', '1', '0', '%']) press(key);
    expect(document.querySelector('.floor-calc-upper')?.textContent).toBe('200 + 10%');
    press('Enter');
    expect(document.querySelector('.floor-calc-main')?.textContent).toBe('220');
    // Typing in the calculator is not table-number typing.
    expect(navigate).not.toHaveBeenCalled();
    press('Escape');
    expect(queryByRole(document.body, 'dialog')).toBeNull();
  });
});
