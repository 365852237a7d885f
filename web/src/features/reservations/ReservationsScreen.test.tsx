// @vitest-environment jsdom
import { getAllByRole } from '@testing-library/dom';
import { beforeEach, describe, expect, it } from 'vitest';
import { localDate } from '../../shared/dates';
import { NavigationContext, type View } from '../../shared/navigation';
import type { Reservation } from '../../shared/records';
import { domRoot, settle, stubCommands, type CommandArgs } from '../../shared/testing';
import { button, clickAndSettle, maybeButton, region } from '../../shared/testQueries';
import { ReservationsScreen } from './ReservationsScreen';

const today = localDate();
const booking = (id: number, name: string, tableId: number | null, status: Reservation['status'] = 'booked'): Reservation => ({
  id,
  customerName: name,
  phone: '',
  pax: 2,
  tableId,
  reservedFor: `${today} 20:0${id}`,
  note: '',
  status,
});

let rows: Reservation[];
let calls: Array<[string, CommandArgs]>;
let views: View[];
const dom = domRoot();

beforeEach(() => {
  // Table 9 was deleted after Patil booked it.
  rows = [booking(1, 'Mehta', 4), booking(2, 'Patil', 9), booking(3, 'Shah', 4, 'no_show')];
  calls = [];
  views = [];
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'crud_list') return rows;
    if (command === 'list_tables') return [{ id: 4, areaId: 1, name: 'T4', seats: 4, sort: 0 }];
    if (command === 'crud_save') {
      const row = args.row as Partial<Reservation>;
      rows = rows.map((r) => (r.id === row.id ? { ...r, ...row } : r));
      return row.id;
    }
    return null;
  });
});

async function mount() {
  await dom.render(
    <NavigationContext.Provider value={{ navigate: (view) => views.push(view), lockScreen: () => {} }}>
      <ReservationsScreen />
    </NavigationContext.Provider>,
  );
  await settle();
}

const card = (name: string) => region(name);

describe('the reservations screen', () => {
  it('seat now seats the booking and opens billing for its table as a dine-in order', async () => {
    await mount();
    expect(calls.find(([c]) => c === 'crud_list')?.[1]).toEqual({ table: 'reservations', from: today, to: today });
    await clickAndSettle(button('Seat now', card('Mehta')));
    expect(calls.filter(([c]) => c === 'crud_save').map(([, a]) => a)).toEqual([{ table: 'reservations', row: { id: 1, status: 'seated' } }]);
    expect(views).toEqual([{ page: 'billing', orderType: 'dine_in', tableId: 4, tableName: 'T4' }]);
    expect(maybeButton('Seat now', card('Mehta'))).toBeNull();
  });

  it('a booking whose table was deleted shows "No table", and seat now only changes its status', async () => {
    await mount();
    expect(card('Patil').textContent).toContain('No table');
    await clickAndSettle(button('Seat now', card('Patil')));
    expect(rows.find((r) => r.id === 2)?.status).toBe('seated');
    expect(views).toEqual([]);
  });

  it('a no-show card has no buttons and reads "No-show"', async () => {
    await mount();
    expect(getAllByRole(card('Shah'), 'button').map((b) => b.textContent)).toEqual(['Shah']);
    expect(card('Shah').textContent).toContain('No-show');
  });
});
